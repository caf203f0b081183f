// The ledger's own widgets over the display rules of ledger/ledger_display.h: the theme's colours
// of its money tones and the tiles of a transaction. Amounts themselves are the kit's
// (ui/text/money_text.h: formatMoney, MoneyText), and so is the date input (ui/forms/date_field.h).
//
// moneyColor / balanceColor / transactionColor   the theme's colour of a MoneyTone
// TransactionTile  one transaction of a list (key "trx.<id>"): the type's badge, the description
//                  or label (with a small "Reversed"), the label · date · number · party or
//                  category line, and the amount in the type's colour (disabled when reversed);
//                  a click or Enter emits tapped()
// CorrectionBanner the notice shown while an entry is corrected: "Editing entry <number>" and
//                  what saving does, on the tertiary-container colour
#pragma once

#include "ledger/ledger_display.h"
#include "ledger/ledger_records.h"
#include "ui/app_export.h"
#include "ui/lists/list_rows.h"
#include "ui/text/money_text.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

namespace quenvar {

QUENVAR_APP_EXPORT QColor moneyColor(const QWidget* context, MoneyTone tone);
QUENVAR_APP_EXPORT std::optional<QColor> balanceColor(const QWidget* context,
                                                      const Decimal& balance);
QUENVAR_APP_EXPORT QColor transactionColor(const QWidget* context, std::string_view type);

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
