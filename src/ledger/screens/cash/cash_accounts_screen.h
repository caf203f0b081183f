// CashAccountsScreen ("/settings/cash-accounts"): the cash boxes and bank accounts of the selected
// business, and the dialogs that create and edit them.
//
// Shows: an PageFrame "Cash and bank accounts" over an AsyncView of cashAccountsProvider (Retry
// invalidates it): with "accounts.manage" the hint ("cash.hint") and the floating "New cash or bank
// account" ("cash.new"); one row per account ("cash.<name>": icon by kind, name, "code · bank ·
// Inactive", the balance in the account's currency and, for a foreign currency, the base balance
// under it). Balances keep their sign: an overdraft reads "-50.00", never "50.00". A click goes to
// "/settings/cash-accounts/<id>".
//
// NewCashAccountDialog: kind (cash box / bank account), "Name" ("cash.name", required), "Currency"
// ("cash.currency", the active currencies), bank name and account number for a bank account,
// "Opening balance (optional)" ("cash.opening", greater than zero when given) and, for a foreign
// currency with an opening balance, the rate ("cash.rate"; pre-filled with the last rate of that
// currency while empty). Save ("cash.save") creates the account, keeps a typed rate as the last
// rate and refreshes the ledger views; a refusal keeps the dialog open with its entries.
// EditCashAccountDialog: "Name" ("cashEdit.name"), bank fields for a bank account, "In use"
// ("cashEdit.active"), the currency note; Save ("cashEdit.save") updates it. Kind, currency and
// balance never change here.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/navigation/dialog_frame.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quenvar {

class BusyActionBinding;
class CardList;
class LedgerField;
class Router;

class QUENVAR_APP_EXPORT CashAccountsScreen final : public QWidget {
  Q_OBJECT
 public:
  CashAccountsScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  QWidget* buildPage(const BusinessSummary& business);
  // Puts the accounts' rows (and the hint, for a manager) into `list`, in place of its rows.
  void fillList(CardList* list, const BusinessSummary& business,
                const std::vector<CashAccountInfo>& accounts);

  StateContainer& container_;
  Router& router_;
};

class QUENVAR_APP_EXPORT NewCashAccountDialog final : public DialogFrame {
  Q_OBJECT
 public:
  NewCashAccountDialog(StateContainer& container, std::string businessId, QWidget* context);

 private:
  void fillCurrencies();
  void follow();
  QCoro::Task<void> lookUpRate(std::string currency);
  QCoro::Task<void> save();

  StateContainer& container_;
  std::string businessId_;
  std::optional<std::string> base_;
  std::optional<std::string> rateCurrency_;
  QButtonGroup* kind_;
  LedgerField* name_;
  LedgerField* currency_;
  LedgerField* bankName_;
  LedgerField* number_;
  LedgerField* opening_;
  LedgerField* rate_;
  QLabel* rateLine_;
  BusyActionBinding* busy_;
  Subscription currencies_;
};

class QUENVAR_APP_EXPORT EditCashAccountDialog final : public DialogFrame {
  Q_OBJECT
 public:
  EditCashAccountDialog(StateContainer& container, std::string businessId, CashAccountInfo account,
                        QWidget* context);

 private:
  QCoro::Task<void> save();

  StateContainer& container_;
  std::string businessId_;
  CashAccountInfo account_;
  LedgerField* name_;
  LedgerField* bankName_ = nullptr;
  LedgerField* number_ = nullptr;
  QCheckBox* active_;
  BusyActionBinding* busy_;
};

}  // namespace quenvar
