// The shared ledger widgets and the widget forms of the display rules of ledger/ledger_display.h:
// every screen that shows money, a transaction or a date of the books uses these, so an amount
// reads the same everywhere (ledger screens, invoicing, dashboard, reports).
//
// formatMoney(widget, ...)   ledger_display.h's formatMoney in the widget's language and digits;
//                            in Dari and Pashto inside a left-to-right isolate (U+2066 ... U+2069)
//                            so that it stays whole wherever a sentence puts it
// isolateLtr(text)           (ui/bidi_text.h) the same isolate for a code or a phone
// moneyColor / balanceColor / transactionColor   the theme's colour of a MoneyTone
// MoneyText        an amount with its currency code, semi-bold, always left to right; follows the
//                  language and the digit preference
// DateField        a date input that cannot be typed into: its label, then a field with the date
//                  by formatDate at the reading start and a calendar icon at the reading end (in
//                  the widget's direction); a click (or Space/Enter) opens pickDate; a picked
//                  date is shown and emitted; a dismissed picker changes nothing. An optional
//                  field shows no date until one is picked. Key: given by the caller.
// TransactionTile  one transaction of a list (key "trx.<id>"): the type's badge, the description
//                  or label (with a small "Reversed"), the label · date · number · party or
//                  category line, and the amount in the type's colour (disabled when reversed);
//                  a click or Enter emits tapped()
// CorrectionBanner the notice shown while an entry is corrected: "Editing entry <number>" and
//                  what saving does, on the tertiary-container colour
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ledger/ledger_display.h"
#include "ledger/ledger_records.h"
#include "ui/app_export.h"
#include "ui/bidi_text.h"
#include "ui/quenvar_theme.h"

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

class QLayout;
class QPushButton;

namespace quenvar {

QUENVAR_APP_EXPORT QString formatMoney(const QWidget* context, const Decimal& amount,
                                       std::string_view currencyCode, bool isSigned = false);
// A movement of a statement line: "+" and the amount for money in, the amount with the
// language's own minus sign for money out (the same sign a running balance shows).
QUENVAR_APP_EXPORT QString formatMovement(const QWidget* context, const Decimal& movement,
                                          std::string_view currencyCode);
QUENVAR_APP_EXPORT QString qs(std::string_view text);
// "1 USD = ? AFN": the rate a form asks for, one left-to-right run in the reader's digits.
// "1 USD = 70.25 AFN" in the interface's digits, as one left-to-right run.
QUENVAR_APP_EXPORT QString rateLine(const QWidget* context, std::string_view currencyCode,
                                    const QString& rate, std::string_view baseCurrencyCode);
QUENVAR_APP_EXPORT QString rateQuestion(const QWidget* context, std::string_view currencyCode,
                                        std::string_view baseCurrencyCode);

// Removes (and deletes later) every item of a list's layout; the rows vanish at once.
QUENVAR_APP_EXPORT void clearRows(QLayout* layout);
// A page with a centred circular progress indicator: the waiting state of a screen.
QUENVAR_APP_EXPORT QWidget* waitingPage(QWidget* parent = nullptr);

QUENVAR_APP_EXPORT QColor moneyColor(const QWidget* context, MoneyTone tone);
QUENVAR_APP_EXPORT std::optional<QColor> balanceColor(const QWidget* context,
                                                      const Decimal& balance);
QUENVAR_APP_EXPORT QColor transactionColor(const QWidget* context, std::string_view type);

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

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  Decimal amount_;
  std::string currencyCode_;
  Style style_;
  bool subscribed_ = false;
};

class QUENVAR_APP_EXPORT DateField final : public QWidget {
  Q_OBJECT
 public:
  DateField(std::chrono::year_month_day date, const Text& label, QWidget* parent = nullptr);
  // A field that may stay without a date: until one is picked it shows its label over an empty
  // field, and its picker opens at `openAt()`.
  DateField(std::optional<std::chrono::year_month_day> date,
            std::function<std::chrono::year_month_day()> openAt, const Text& label,
            QWidget* parent = nullptr);

  // The date shown (for a field without one, where its picker would open).
  std::chrono::year_month_day date() const { return empty_ ? openAt_() : date_; }
  bool hasDate() const { return !empty_; }
  void setDate(std::chrono::year_month_day date);
  QPushButton* button() const { return button_; }
  // The date as shown.
  QString text() const;
  // Opens the picker and applies its answer; completes when it closes.
  QCoro::Task<void> pick();

 Q_SIGNALS:
  void dateChanged(std::chrono::year_month_day date);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  std::chrono::year_month_day date_;
  bool empty_ = false;
  std::function<std::chrono::year_month_day()> openAt_;
  const Text* label_;
  QLabel* caption_;
  QPushButton* button_;
  QLabel* shown_;
  QLabel* icon_;
  bool subscribed_ = false;
};

// A frame that acts like a list row: focusable, a left click inside it or Enter/Space emits
// tapped().
class QUENVAR_APP_EXPORT TappableFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TappableFrame(QWidget* parent = nullptr);

 Q_SIGNALS:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class QUENVAR_APP_EXPORT TransactionTile final : public TappableFrame {
  Q_OBJECT
 public:
  explicit TransactionTile(TransactionSummary transaction, QWidget* parent = nullptr);
  const TransactionSummary& transaction() const { return transaction_; }
  QString title() const;
  QString subtitle() const;
  MoneyText* amountText() const { return amount_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  TransactionSummary transaction_;
  QLabel* badge_;
  QLabel* title_;
  QLabel* reversed_;
  QLabel* subtitle_;
  MoneyText* amount_;
  bool subscribed_ = false;
};

class QUENVAR_APP_EXPORT CorrectionBanner final : public QFrame {
  Q_OBJECT
 public:
  explicit CorrectionBanner(TransactionSummary corrected, QWidget* parent = nullptr);
  QString title() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  TransactionSummary corrected_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* note_;
};

}  // namespace quenvar
