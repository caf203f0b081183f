// Amounts as every screen shows them: core/decimal_format.h's formatMoney in the widget's language
// and digits, and the label that shows one amount.
//
// formatMoney(widget, ...)   in Dari and Pashto inside a left-to-right isolate (U+2066 ... U+2069)
//                            so that it stays whole wherever a sentence puts it
// formatMovement             a movement of a statement line, "+" for money in
// rateLine / rateQuestion    "1 USD = 70.25 AFN" / "1 USD = ? AFN" as one left-to-right run
// MoneyText        an amount with its currency code, semi-bold, always left to right; follows the
//                  language and the digit preference
#pragma once

#include "platform/decimal.h"
#include "ui/app_export.h"
#include "ui/theme/quenvar_theme.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QSize>
#include <QLabel>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace quenvar {

QUENVAR_APP_EXPORT QString formatMoney(const QWidget* context, const Decimal& amount,
                                       std::string_view currencyCode, bool isSigned = false);
// A movement of a statement line: "+" and the amount for money in, the amount with the
// language's own minus sign for money out (the same sign a running balance shows).
QUENVAR_APP_EXPORT QString formatMovement(const QWidget* context, const Decimal& movement,
                                          std::string_view currencyCode);
// "1 USD = 70.25 AFN" in the interface's digits, as one left-to-right run.
QUENVAR_APP_EXPORT QString rateLine(const QWidget* context, std::string_view currencyCode,
                                    const QString& rate, std::string_view baseCurrencyCode);
// "1 USD = ? AFN": the rate a form asks for, one left-to-right run in the reader's digits.
QUENVAR_APP_EXPORT QString rateQuestion(const QWidget* context, std::string_view currencyCode,
                                        std::string_view baseCurrencyCode);

struct MoneyStyle {
  std::optional<QColor> color{};   // none: the style's colour
  std::optional<TextRole> role{};  // none: body large
  bool isSigned = false;           // a negative amount keeps its minus sign
};

class QUENVAR_APP_EXPORT MoneyText final : public QLabel {
  Q_OBJECT
 public:
  using Style = MoneyStyle;
  MoneyText(Decimal amount, std::string currencyCode, Style style = MoneyStyle(),
            QWidget* parent = nullptr);

  const Decimal& amount() const { return amount_; }
  std::optional<QColor> color() const { return style_.color; }
  void setAmount(Decimal amount, std::string currencyCode);
  void setColor(std::optional<QColor> color);

  // The same sizes QLabel gives a line of plain text that does not wrap, its text measured once:
  // QLabel measures it three times for its two hints, and a table of amounts asks them all while
  // it is first laid out.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  struct Measured {
    QString text;
    QFont font;
    QMargins contents;
    Qt::Alignment alignment;
    QSize size;
  };
  std::optional<QSize> oneLineSize() const;
  Decimal amount_;
  std::string currencyCode_;
  Style style_;
  bool subscribed_ = false;
  QColor paletteColor_;  // the colour set in the palette; invalid: none
  mutable std::optional<Measured> measured_;
};

}  // namespace quenvar
