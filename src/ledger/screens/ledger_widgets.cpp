#include "ledger/screens/ledger_widgets.h"

#include "core/log_categories.h"
#include "ledger/screens/transaction_rows.h"
#include "localization/texts/ledger_texts.h"
#include "platform/detached_task.h"
#include "ui/app_language.h"
#include "ui/bidi_text.h"
#include "ui/card_list.h"
#include "ui/date_picker.h"
#include "ui/display_prefs.h"
#include "ui/line_icons.h"
#include "ui/page_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

namespace {

bool isLanguageChange(const QEvent* event) {
  return event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange;
}

// Subscribes `widget` to the display preferences once it has a window that holds them, and
// shows its text again under them: it may have been made before it had that window.
void followDisplayPrefs(QWidget* widget, bool& subscribed, std::function<void()> refresh) {
  if (subscribed || DisplayPrefs::of(widget) == nullptr) return;
  subscribed = true;
  refresh();
  DisplayPrefs::subscribe(widget, std::move(refresh));
}

QString styleColor(const std::optional<QColor>& color) {
  return color ? QStringLiteral("color: %1;").arg(cssColor(*color)) : QString();
}

// A round wash of a colour behind a centred icon, painted: a style sheet on every tile would
// cost a style computation per tile of a long list.
class RoundBadge final : public QLabel {
 public:
  using QLabel::QLabel;
  void setWash(const QColor& wash) {
    if (wash_ == wash) return;
    wash_ = wash;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(wash_);
      painter.drawEllipse(QRectF(rect()));
    }
    QLabel::paintEvent(event);
  }

 private:
  QColor wash_;
};

}  // namespace

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString formatMoney(const QWidget* context, const Decimal& amount, std::string_view currencyCode,
                    bool isSigned) {
  const DisplayOptions options = DisplayPrefs::optionsOf(context);
  const QString text = qs(formatMoney(options, amount, currencyCode, isSigned));
  return isRightToLeft(options.language) ? isolateLtr(text) : text;
}

QString formatMovement(const QWidget* context, const Decimal& movement,
                       std::string_view currencyCode) {
  if (movement.isNegative()) return formatMoney(context, movement, currencyCode, true);
  return QStringLiteral("+") + formatMoney(context, movement, currencyCode);
}

QString rateLine(const QWidget* context, std::string_view currencyCode, const QString& rate,
                 std::string_view baseCurrencyCode) {
  return isolateLtr(displayDigits(context, QStringLiteral("1")) + QLatin1Char(' ') +
                    qs(currencyCode) + QStringLiteral(" = ") + rate + QLatin1Char(' ') +
                    qs(baseCurrencyCode));
}

QString rateQuestion(const QWidget* context, std::string_view currencyCode,
                     std::string_view baseCurrencyCode) {
  return rateLine(context, currencyCode, QStringLiteral("?"), baseCurrencyCode);
}

void clearRows(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget() != nullptr) {
      item->widget()->hide();
      item->widget()->deleteLater();
    }
    delete item;
  }
}

QWidget* waitingPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* centre = new QVBoxLayout(page);
  centre->addWidget(new BusySpinner(36, page), 0, Qt::AlignCenter);
  return page;
}

QColor moneyColor(const QWidget* context, MoneyTone tone) {
  const QuenvarTheme theme = themeOf(context);
  switch (tone) {
    case MoneyTone::income:
      return theme.colors.income;
    case MoneyTone::expense:
      return theme.colors.expense;
    case MoneyTone::warning:
      return theme.colors.warning;
    case MoneyTone::neutral:
      break;
  }
  return theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant
                                                 : theme.scheme.onSurface;
}

std::optional<QColor> balanceColor(const QWidget* context, const Decimal& balance) {
  const auto tone = balanceTone(balance);
  if (!tone) return std::nullopt;
  return moneyColor(context, *tone);
}

QColor transactionColor(const QWidget* context, std::string_view type) {
  return moneyColor(context, transactionTone(type));
}

// ---- MoneyText ---------------------------------------------------------------------------------

MoneyText::MoneyText(Decimal amount, std::string currencyCode, Style style, QWidget* parent)
    : QLabel(parent),
      amount_(std::move(amount)),
      currencyCode_(std::move(currencyCode)),
      style_(style) {
  setTextFormat(Qt::PlainText);
  refresh();
}

void MoneyText::setAmount(Decimal amount, std::string currencyCode) {
  amount_ = std::move(amount);
  currencyCode_ = std::move(currencyCode);
  refresh();
}

void MoneyText::setColor(std::optional<QColor> color) {
  style_.color = color;
  refresh();
}

void MoneyText::refresh() {
  QFont font = themeOf(this).textStyle(style_.role.value_or(TextRole::bodyLarge));
  font.setWeight(QFont::DemiBold);
  setFont(font);
  const QString sheet = styleColor(style_.color);
  if (styleSheet() != sheet) setStyleSheet(sheet);
  setText(isolateLtr(formatMoney(this, amount_, currencyCode_, style_.isSigned)));
}

void MoneyText::changeEvent(QEvent* event) {
  if (isLanguageChange(event)) refresh();
  QLabel::changeEvent(event);
}

void MoneyText::showEvent(QShowEvent* event) {
  followDisplayPrefs(this, subscribed_, [this] { refresh(); });
  QLabel::showEvent(event);
}

// ---- DateField ---------------------------------------------------------------------------------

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
  shown_->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;")
                            .arg(cssColor(theme.scheme.onSurface)));
  icon_->setPixmap(lineIcon(LineGlyph::calendar, theme.scheme.onSurfaceVariant, 20)
                       .pixmap(QSize(20, 20), devicePixelRatioF()));
  button_->setAccessibleName(caption_->text());
  button_->setAccessibleDescription(shown_->text());
}

void DateField::changeEvent(QEvent* event) {
  if (isLanguageChange(event)) refresh();
  QWidget::changeEvent(event);
}

void DateField::showEvent(QShowEvent* event) {
  followDisplayPrefs(this, subscribed_, [this] { refresh(); });
  QWidget::showEvent(event);
}

// ---- TappableFrame -----------------------------------------------------------------------------

TappableFrame::TappableFrame(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void TappableFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT tapped();
  }
  QFrame::mouseReleaseEvent(event);
}

void TappableFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    Q_EMIT tapped();
    return;
  }
  QFrame::keyPressEvent(event);
}

// ---- TransactionTile ---------------------------------------------------------------------------

TransactionTile::TransactionTile(TransactionSummary transaction, QWidget* parent)
    : TappableFrame(parent),
      transaction_(std::move(transaction)),
      badge_(new RoundBadge(this)),
      title_(new QLabel(this)),
      reversed_(new QLabel(this)),
      subtitle_(new ElidedLabel(QString(), this)),
      amount_(new MoneyText(transaction_.amount, transaction_.currencyCode, {}, this)) {
  setObjectName(QStringLiteral("trx.") + qs(transaction_.id));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  badge_->setFixedSize(40, 40);
  badge_->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  title_->setTextFormat(Qt::PlainText);
  title_->setMinimumWidth(40);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(title_, 1);
  titleRow->addWidget(reversed_);
  texts->addLayout(titleRow);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setStyleRole(subtitle_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(subtitle_, "tone", QStringLiteral("muted"));
  texts->addWidget(subtitle_);
  row->addWidget(badge_);
  row->addLayout(texts, 1);
  row->addWidget(amount_);
  refresh();
}

QString TransactionTile::title() const { return title_->text(); }
QString TransactionTile::subtitle() const { return subtitle_->text(); }

void TransactionTile::refresh() {
  // The same texts and colours as the transaction's painted row in a long list.
  const PaintedRow row = transactionRow(this, transaction_);
  QColor wash = row.accent;
  wash.setAlphaF(0.12);
  badge_->setPixmap(lineIcon(*row.glyph, row.accent, 20).pixmap(20, 20));
  static_cast<RoundBadge*>(badge_)->setWash(wash);
  title_->setText(
      title_->fontMetrics().elidedText(row.title, Qt::ElideRight, std::max(40, title_->width())));
  title_->setToolTip(row.title);
  reversed_->setVisible(!row.chip.isEmpty());
  if (!row.chip.isEmpty()) {
    reversed_->setText(row.chip);
    reversed_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(row.chipColor)));
  }
  subtitle_->setText(row.subtitle);
  amount_->setColor(row.amountColor);
}

void TransactionTile::changeEvent(QEvent* event) {
  if (isLanguageChange(event) || event->type() == QEvent::PaletteChange) refresh();
  TappableFrame::changeEvent(event);
}

void TransactionTile::showEvent(QShowEvent* event) {
  followDisplayPrefs(this, subscribed_, [this] { refresh(); });
  TappableFrame::showEvent(event);
  refresh();  // the title is cut to the width it has now
}

// ---- CorrectionBanner --------------------------------------------------------------------------

CorrectionBanner::CorrectionBanner(TransactionSummary corrected, QWidget* parent)
    : QFrame(parent),
      corrected_(std::move(corrected)),
      icon_(new QLabel(this)),
      title_(new QLabel(this)),
      note_(new QLabel(this)) {
  setObjectName(QStringLiteral("correctionBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  setStyleRole(title_, "textStyle", QStringLiteral("titleSmall"));
  note_->setWordWrap(true);
  setStyleRole(note_, "textStyle", QStringLiteral("bodySmall"));
  texts->addWidget(title_);
  texts->addWidget(note_);
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  refresh();
}

QString CorrectionBanner::title() const { return title_->text(); }

void CorrectionBanner::refresh() {
  const QuenvarTheme theme = themeOf(this);
  // The scheme has no tertiary container: the tertiary colour washed over the surface.
  QColor container = theme.scheme.tertiary;
  container.setAlphaF(0.16);
  const QString sheet =
      QStringLiteral("QFrame#correctionBanner { background: %1; border-radius: 12px; }")
          .arg(cssColor(container));
  // A new style sheet sends a palette change of its own: set it only when it differs.
  if (styleSheet() != sheet) setStyleSheet(sheet);
  icon_->setPixmap(lineIcon(LineGlyph::editNote, theme.scheme.onSurface, 24).pixmap(24, 24));
  const QString number = corrected_.number ? isolateLtr(qs(*corrected_.number)) : QString();
  title_->setText(textFor(this, texts::ledger::editingEntry, {{"number", number.toStdString()}}));
  note_->setText(textFor(this, texts::ledger::editingEntryNote));
}

void CorrectionBanner::changeEvent(QEvent* event) {
  if (isLanguageChange(event) || event->type() == QEvent::PaletteChange) refresh();
  QFrame::changeEvent(event);
}

}  // namespace quenvar
