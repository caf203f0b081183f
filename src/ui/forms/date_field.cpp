#include "ui/forms/date_field.h"

#include "core/log_categories.h"
#include "platform/detached_task.h"
#include "ui/forms/date_picker.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/line_icons.h"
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
      caption_(new QLabel(this)),
      button_(new QPushButton(this)),
      shown_(new QLabel(button_)),
      icon_(new QLabel(button_)) {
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
  icon_->setObjectName(QStringLiteral("dateField.icon"));
  icon_->setFixedSize(20, 20);
  for (QLabel* part : {shown_, icon_}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    part->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  }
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
  const QuenvarTheme theme = themeOf(this);
  // Called on every change event: the date's style sheet set again (even the same) would restyle
  // it, and the icon would be drawn again; each is set when the theme or the pixel ratio changed.
  const QString sheet = QStringLiteral("background: transparent; border: none; color: %1;")
                            .arg(cssColor(theme.scheme.onSurface));
  if (shown_->styleSheet() != sheet) shown_->setStyleSheet(sheet);
  const QRgb iconColor = theme.scheme.onSurfaceVariant.rgba();
  const qreal ratio = devicePixelRatioF();
  if (icon_->pixmap().isNull() || iconColor != iconColor_ || ratio != iconRatio_) {
    iconColor_ = iconColor;
    iconRatio_ = ratio;
    icon_->setPixmap(lineIcon(LineGlyph::calendar, theme.scheme.onSurfaceVariant, 20)
                         .pixmap(QSize(20, 20), ratio));
  }
  button_->setAccessibleName(caption_->text());
  button_->setAccessibleDescription(shown_->text());
}

void DateField::changeEvent(QEvent* event) {
  if (isLanguageChange(event)) refresh();
  QWidget::changeEvent(event);
}

void DateField::showEvent(QShowEvent* event) {
  DisplayPrefs::subscribeOnce(this, subscribed_, [this] { refresh(); });
  QWidget::showEvent(event);
}

}  // namespace quenvar
