#include "ui/text/money_text.h"

#include "core/decimal_format.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/single_line.h"

#include <QEvent>
#include <QPalette>

namespace quenvar {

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
  // The colour is the label's text colour in its palette, not a style sheet of its own: a widget
  // with a sheet of its own has that sheet parsed and every rule matched again with it whenever
  // it is polished.
  const QColor shown = style_.color.value_or(QColor());
  if (shown != paletteColor_) {
    paletteColor_ = shown;
    if (style_.color) {
      QPalette own;  // the text colour alone; every other role stays inherited
      own.setResolveMask(0);
      own.setColor(QPalette::WindowText, *style_.color);
      setPalette(own);
    } else {
      setPalette(QPalette());  // nothing of its own: the inherited palette again
    }
  }
  setText(isolateLtr(formatMoney(this, amount_, currencyCode_, style_.isSigned)));
}

std::optional<QSize> MoneyText::oneLineSize() const {
  // Only the plain case: a frame, a margin or an indent adds room the way QLabel alone knows.
  if (wordWrap() || !labelAddsOnlyContentsMargins(*this)) return std::nullopt;
  ensurePolished();
  const QString shown = text();
  const QFont shownFont = font();
  const QMargins contents = contentsMargins();
  const Qt::Alignment align = alignment();
  if (measured_ && measured_->text == shown && measured_->font == shownFont &&
      measured_->contents == contents && measured_->alignment == align) {
    return measured_->size;
  }
  // As QLabel: its text's bounding box in a box 2000 wide (the width does not matter to a line
  // that does not wrap), centring dropped (it could only round), the contents margins around it.
  const int horizontal = contents.left() + contents.right();
  const int vertical = contents.top() + contents.bottom();
  const int flags = labelTextFlags(layoutDirection(), align);
  const QRect box = fontMetrics().boundingRect(0, 0, 2000 - horizontal, 2000, flags, shown);
  const QSize size(box.width() + horizontal, box.height() + vertical);
  measured_ = Measured{shown, shownFont, contents, align, size};
  return size;
}

QSize MoneyText::sizeHint() const {
  const std::optional<QSize> size = oneLineSize();
  return size ? *size : QLabel::sizeHint();
}

QSize MoneyText::minimumSizeHint() const {
  const std::optional<QSize> size = oneLineSize();
  return size ? *size : QLabel::minimumSizeHint();
}

void MoneyText::changeEvent(QEvent* event) {
  if (isLanguageChange(event)) refresh();
  QLabel::changeEvent(event);
}

void MoneyText::showEvent(QShowEvent* event) {
  DisplayPrefs::subscribeOnce(this, subscribed_, [this] { refresh(); });
  QLabel::showEvent(event);
}

}  // namespace quenvar
