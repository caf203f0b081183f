#include "ui/forms/date_field.h"

#include "core/log_categories.h"
#include "platform/detached_task.h"
#include "ui/forms/date_picker.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

DateField::DateField(std::chrono::year_month_day date, const Text& label, QWidget* parent)
    : QWidget(parent),
      date_(date),
      label_(&label),
      caption_(new WrappedLabel(QString(), this)),
      button_(new QPushButton(this)),
      shown_(new WrappedLabel(QString(), button_)),
      icon_(new QLabel(button_)) {
  // The caption and the date are single lines, each measured once (WrappedLabel, unwrapped).
  caption_->setWordWrap(false);
  shown_->setWordWrap(false);
  keepOwnLook(this);  // a plain box around the caption and the button (own_look.h)
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  setStyleRole(caption_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(caption_, "tone", QStringLiteral("muted"));
  setStyleRole(button_, "variant", QStringLiteral("outlined"));
  // The button draws no text of its own: the date and the icon are laid out inside it, in the
  // widget's reading direction (a button would centre them together).
  shown_->setObjectName(QStringLiteral("dateField.text"));
  shown_->setTextFormat(Qt::PlainText);
  // Drawn in its palette's window text (see refreshColours), not in the button text a label takes
  // inside a button.
  shown_->setForegroundRole(QPalette::WindowText);
  icon_->setObjectName(QStringLiteral("dateField.icon"));
  icon_->setFixedSize(20, 20);
  // Neither part has a style sheet of its own (a widget with one is styled apart from the rest,
  // and again whenever it is set): the date takes its colour through its palette (refreshColours).
  for (QLabel* part : {shown_, icon_}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* inside = new QHBoxLayout(button_);
  // The button's minimum size is its content's, kept up to date by the layout whenever the date,
  // the font or the language changes (48 px high with the 20 px icon).
  inside->setSizeConstraint(QLayout::SetMinimumSize);
  inside->setContentsMargins(16, 14, 12, 14);
  inside->setSpacing(8);
  inside->addWidget(shown_, 1);
  inside->addWidget(icon_);
  column->addWidget(caption_);
  column->addWidget(button_);
  setFocusProxy(button_);
  connect(button_, &QPushButton::clicked, this,
          [this] { startDetached(ledgerLog(), "pick in ledger widgets", pick()); });
  refresh();
}

DateField::DateField(std::optional<std::chrono::year_month_day> date,
                     std::function<std::chrono::year_month_day()> openAt, const Text& label,
                     QWidget* parent)
    : DateField(date.value_or(openAt()), label, parent) {
  empty_ = !date;
  openAt_ = std::move(openAt);
  refresh();
}

void DateField::setDate(std::chrono::year_month_day date) {
  date_ = date;
  empty_ = false;
  refresh();
}

QCoro::Task<void> DateField::pick() {
  QPointer<DateField> self(this);
  auto picking = pickDate(this, date());
  const auto picked = co_await std::move(picking);
  if (!self || !picked) co_return;
  self->setDate(*picked);
  Q_EMIT self->dateChanged(*picked);
}

QString DateField::text() const { return shown_->text(); }

void DateField::refresh() {
  caption_->setText(textFor(this, *label_));
  shown_->setText(empty_ ? QString() : formatDate(this, date_));
  refreshColours();
  button_->setAccessibleName(caption_->text());
  button_->setAccessibleDescription(shown_->text());
}

void DateField::refreshColours() {
  const QuenvarTheme theme = themeOf(this);
  // The button's colour (the outlined look's) reaches the labels inside it; the date is in the
  // colour of the form's text instead. Set again only when it changed: a palette set restyles the
  // label.
  const QColor text = theme.scheme.onSurface;
  if (!shown_->palette().isBrushSet(QPalette::Active, QPalette::WindowText) ||
      shown_->palette().color(QPalette::WindowText) != text) {
    QPalette palette = shown_->palette();
    palette.setColor(QPalette::WindowText, text);  // in every state, the field's look
    shown_->setPalette(palette);
  }
  // The icon is drawn again only when the theme or the pixel ratio changed.
  const QRgb iconColor = theme.scheme.onSurfaceVariant.rgba();
  const qreal ratio = devicePixelRatioF();
  if (icon_->pixmap().isNull() || iconColor != iconColor_ || ratio != iconRatio_) {
    iconColor_ = iconColor;
    iconRatio_ = ratio;
    icon_->setPixmap(lineIcon(LineGlyph::calendar, theme.scheme.onSurfaceVariant, 20)
                         .pixmap(QSize(20, 20), ratio));
  }
}

void DateField::changeEvent(QEvent* event) {
  if (isLanguageChange(event)) refresh();
  // A change of theme (light or dark, or its colours moving between the two) or of the palette.
  redrawAfterRestyle(this, event, restylePending_, [this] { refreshColours(); });
  QWidget::changeEvent(event);
}

void DateField::showEvent(QShowEvent* event) {
  DisplayPrefs::subscribeOnce(this, subscribed_, [this] { refresh(); });
  QWidget::showEvent(event);
}

}  // namespace quenvar
