// Small pieces shared by the accounting screens: how an amount is written, a one-line label in a
// theme style, and the date button of the trial balance.
//
// Amounts are written with the widget's language (DecimalFormat, at least two decimals), in Latin
// digits when the display preferences ask for them, followed by a blank and the currency code,
// and wrapped in a left-to-right isolate so that right-to-left text never reorders them.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/decimal.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

namespace quenvar {

class Clock;
class Router;
struct Text;

// `signedAmount` false writes the absolute value.
QString accountingMoney(const QWidget* context, const Decimal& amount,
                        const std::string& currencyCode, bool signedAmount = false);

// Fills `screen` with the shared page frame around `body` (a back arrow when `router` is given).
void fillWithPage(QWidget* screen, const Text& title, QWidget* body, Router* router);

// A title that begins with a code ("1100 · Cash"): kept in that order and, in a right-to-left
// page, aligned to the start edge (a right-to-left mark before a left-to-right isolate).
QString codeTitle(const QWidget* context, const std::string& code, const std::string& name);

// A label in a text style ("titleSmall", "bodySmall", ...), optionally with a tone and weight.
QLabel* styledLabel(const QString& text, const char* textStyle, const QString& tone = {},
                    const QString& weight = {});

// A tonal button showing a date in the display calendar; a tap opens the date picker and hands a
// chosen date to `onChange` (a cancelled picker changes nothing).
class AccountingDateButton final : public QPushButton {
  Q_OBJECT
 public:
  AccountingDateButton(std::chrono::year_month_day date,
                       std::function<void(std::chrono::year_month_day)> onChange,
                       const Clock& clock, QWidget* parent = nullptr);
  std::chrono::year_month_day date() const { return date_; }
  void setDate(std::chrono::year_month_day date);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> choose();
  void refresh();
  std::chrono::year_month_day date_;
  std::function<void(std::chrono::year_month_day)> onChange_;
  const Clock& clock_;
};

}  // namespace quenvar
