// OperationFormScreen: records income ("/transactions/new/income"), an expense
// ("/transactions/new/expense"), a customer transaction ("/customers/<id>/sale") or a purchase on
// credit ("/suppliers/<id>/purchase"); with "?correct=<transaction id>" it corrects that entry.
//
// Shows, by kind (a sale also by its sale kind "Goods", "Service", "Transfer", "Cash", chips
// "op.kind.<kind>"): the correction banner, the date, the amount ("op.amount": "Amount", or
// "Total the customer owes" when money leaves the business for the customer), the category
// ("op.category"; income categories for income and sales, expense ones otherwise; a sale's
// default is the seeded "Sales" or "Services" category of any language, income's the first one;
// an expense or a purchase starts with none chosen and "Choose a category" in the box), the
// supplier tile ("op.supplier"; optional for goods, required for a transfer paid by a supplier;
// a supplier in another currency than the customer is refused), the supplier's share ("op.share",
// at most the amount) with the profit line ("op.profit"), where a transfer's money comes from
// ("op.source.cash", "op.source.supplier"), the cash or bank account ("op.cash"; for money that
// leaves for a customer only accounts in the customer's currency, "op.noCash" when there is
// none), the fee ("op.fee", below the total), the sent line ("op.sent") with the low-balance
// warning ("op.lowBalance", which does not block), the exchange rate ("op.rate", only for a
// foreign currency; filled with the last rate typed for that currency while empty), the
// description ("op.description"), the reference ("op.reference") and Save ("op.save"; Enter in a
// line field saves too).
//
// Calls: transaction (a corrected entry, once; a failure shows describeError and the form works
// as a new entry), recordOperation with one client request identifier per opening (a retry after
// a failure is the same request), invalidateLedger, LastRateStore (read to prefill, written with
// a typed rate), finishCorrection. An operation in the business's base currency never sends a
// rate, whatever the hidden rate field holds.
//
// Save pressed (or Enter) while the form still reads what it needs (the business's categories
// and accounts, the party, the corrected entry, a remembered rate) is kept and runs once the last
// of them has come, checks first, as if pressed then; a second press meanwhile adds nothing. An
// answer that comes after the user typed never replaces the typed text: the remembered rate fills
// an empty rate field only, the corrected entry only the fields not typed into yet. What the user
// chose before the corrected entry came (the date, the category, the account, the sale kind with
// the category it brings) stays too; the entry's rate fills the rate field only while the form's
// currency is the entry's.
//
// After a save the form goes to the party (sale, purchase) or to the new transaction (income,
// expense) and shows "Saved and posted", or instead the warning that the corrected entry could not
// be cancelled (that warning is never hidden by the success message). The cancellation of a
// corrected entry and the refresh run even when the form was closed during the save; only the
// messages and the navigation are skipped then.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "ledger/screens/entry_forms/entry_form_parts.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace quenvar {

class PageFrame;
class BusyActionBinding;
class DateField;
class LedgerField;
class Router;
class TappableFrame;

// The category a new entry starts with (see the top of the file); none for an empty list.
QUENVAR_APP_EXPORT std::optional<std::string> defaultCategory(
    const std::vector<CategoryInfo>& categories, OperationKind kind, std::string_view saleKind);

class QUENVAR_APP_EXPORT OperationFormScreen final : public QWidget {
  Q_OBJECT
 public:
  OperationFormScreen(StateContainer& container, Router& router, OperationKind kind,
                      std::optional<std::string> id = std::nullopt,
                      std::optional<std::string> correct = std::nullopt,
                      QWidget* parent = nullptr);
  ~OperationFormScreen() override;

  const std::string& clientRequestId() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  bool isSale() const { return kind_ == OperationKind::sale; }
  bool isCashFlow() const;
  bool isIncomeSide() const;
  bool movesMoney() const;
  bool usesCashAccount() const;
  bool usesCategory() const;
  std::optional<std::string> operationCurrency() const;
  std::string shownCurrency() const;
  bool isForeign() const;
  std::vector<CategoryInfo> categoryChoices() const;
  std::vector<CashAccountInfo> cashChoices() const;
  const CashAccountInfo* chosenCash() const;

  void showBusiness(const std::optional<BusinessSummary>& business);
  void retranslate();
  void refresh();
  void fillCategories(const std::vector<CategoryInfo>& choices);
  void fillCash(const std::vector<CashAccountInfo>& choices);
  void refreshSupplierTile();
  void refreshLines();
  void changeSaleKind(const std::string& saleKind);
  void prefillRate(const std::string& currency);
  bool validate();
  // Whether an answer the form needs before it can save is still on its way.
  bool loading() const;
  QCoro::Task<void> loadCorrected(std::string businessId, std::string transactionId);
  QCoro::Task<void> readRate(std::string businessId, std::string currency);
  QCoro::Task<void> chooseSupplier();
  QCoro::Task<void> save();

  StateContainer& container_;
  Router& router_;
  OperationKind kind_;
  std::optional<std::string> id_;
  std::optional<std::string> correct_;
  mutable std::string clientRequestId_;  // made on first use

  std::optional<BusinessSummary> business_;
  std::optional<Party> party_;
  std::vector<CategoryInfo> categories_;
  std::vector<CashAccountInfo> cashAccounts_;
  std::optional<std::string> categoryId_;
  std::optional<std::string> cashAccountId_;
  std::optional<std::string> rateCurrency_;
  std::string saleKind_;
  bool fromSupplier_ = false;
  std::optional<Party> supplier_;
  std::optional<TransactionSummary> corrected_;
  std::optional<std::string> pendingCategoryName_;
  bool correctionAsked_ = false;
  // What has come of the form's reads (an error counts as come).
  bool categoriesRead_ = false;
  bool cashRead_ = false;
  bool partyRead_ = false;
  bool correctionRead_ = false;
  int rateReads_ = 0;  // remembered rates being read
  HeldSave heldSave_;
  UserChoices chosen_;

  QStackedLayout* stack_ = nullptr;
  PageFrame* page_ = nullptr;
  QLabel* kindHeading_ = nullptr;
  QWidget* kindChips_ = nullptr;
  std::vector<QPushButton*> chips_;
  DateField* date_ = nullptr;
  LedgerField* amount_ = nullptr;
  QLineEdit* amountEdit_ = nullptr;
  LedgerField* category_ = nullptr;
  QComboBox* categoryBox_ = nullptr;
  QLabel* sourceHeading_ = nullptr;
  QWidget* sourceRow_ = nullptr;
  QPushButton* fromCash_ = nullptr;
  QPushButton* fromSupplierButton_ = nullptr;
  TappableFrame* supplierTile_ = nullptr;
  QLabel* supplierTitle_ = nullptr;
  QLabel* supplierSubtitle_ = nullptr;
  QLabel* supplierChevron_ = nullptr;
  QToolButton* supplierClear_ = nullptr;
  LedgerField* share_ = nullptr;
  QLineEdit* shareEdit_ = nullptr;
  QLabel* profit_ = nullptr;
  LedgerField* cash_ = nullptr;
  QComboBox* cashBox_ = nullptr;
  QLabel* noCash_ = nullptr;
  LedgerField* fee_ = nullptr;
  QLineEdit* feeEdit_ = nullptr;
  QLabel* sent_ = nullptr;
  QLabel* lowBalance_ = nullptr;
  LedgerField* rate_ = nullptr;
  QLineEdit* rateEdit_ = nullptr;
  QLabel* rateNote_ = nullptr;
  LedgerField* description_ = nullptr;
  LedgerField* reference_ = nullptr;
  QPushButton* save_ = nullptr;
  BusyActionBinding* busy_ = nullptr;

  Subscription businessSubscription_;
  Subscription partySubscription_;
  Subscription categoriesSubscription_;
  Subscription cashSubscription_;
};

}  // namespace quenvar
