// Quick entry and the party picker.
//
// QuickEntryButton ("quick.open", tooltip "New entry"): the large "+" of the dashboard tab; hidden
// while no business is selected or the business has neither "transactions.write" nor
// "payments.write". A click opens showQuickEntry for the selected business.
//
// showQuickEntry: a modal sheet at the bottom of the window with the everyday entries the
// business's rights allow, as tiles of three columns (each tile carries its key):
//   "quick.invoice"  New invoice           selling                  /transactions/invoice
//   "quick.sale"     Customer transaction  selling, customers.read  pick a customer, /customers/<id>/sale
//   "quick.received" Receive payment       paying, customers.read   pick a customer, /customers/<id>/payment
//   "quick.expense"  Expense               selling                  /transactions/new/expense
//   "quick.income"   Income                selling                  /transactions/new/income
//   "quick.purchase" Purchase on credit    selling, suppliers.read  pick a supplier, /suppliers/<id>/purchase
//   "quick.paid"     Pay supplier          paying, suppliers.read   pick a supplier, /suppliers/<id>/payment
// (selling: "transactions.write" and "transactions.post"; paying: "payments.write"). A tile closes
// the sheet and goes to its path (replacing the location); a cancelled picker ends the flow.
//
// pickParty: the picker dialog ("Choose a customer" / "Choose a supplier"): a search field
// ("picker.search", focused) and the result area: one row per party ("picker.<id>", the balance
// when it is not zero, orange when owed, green for an advance). With nothing typed the parties of
// the 60 newest transactions come first (newest use first), then the others by name; typing
// searches name, code and phone after 250 ms of quiet (each key restarts the timer
// "picker.debounce"; only the newest load is shown; the previous result stays until it arrives).
// A failed load shows describeError. Completes with the chosen party, or none for Cancel, Escape,
// closing, or "New customer" / "New supplier", which also goes to "/<word>/new". Callers check
// that their own screen is still there before they use the party.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace quenvar {

class Router;

// The keys of the quick entries the business's rights allow, in the sheet's order.
QUENVAR_APP_EXPORT std::vector<QString> quickEntryKeys(const BusinessSummary& business);

class QUENVAR_APP_EXPORT QuickEntryButton final : public QPushButton {
  Q_OBJECT
 public:
  QuickEntryButton(StateContainer& container, Router& router, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showBusiness(const std::optional<BusinessSummary>& business);
  StateContainer& container_;
  Router& router_;
  std::optional<BusinessSummary> business_;
  Subscription subscription_;
};

QUENVAR_APP_EXPORT QCoro::Task<void> showQuickEntry(QWidget* context, StateContainer& container,
                                                    Router& router, BusinessSummary business);

class QUENVAR_APP_EXPORT PartyPickerDialog final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDebounceMs = 250;

  PartyPickerDialog(StateContainer& container, BusinessSummary business, PartyKind kind,
                    QWidget* parent = nullptr);
  ~PartyPickerDialog() override;

  const std::optional<Party>& chosen() const { return chosen_; }
  bool wantsNewParty() const { return wantsNew_; }
  // The number of loads started (the first one at once, then one per pause in typing).
  int loadsStarted() const { return loadsStarted_; }

 private:
  QCoro::Task<void> load(QString search);
  void showParties(const std::vector<Party>& parties);
  void showError(const std::exception_ptr& error);

  StateContainer& container_;
  BusinessSummary business_;
  PartyKind kind_;
  std::optional<Party> chosen_;
  bool wantsNew_ = false;
  int loadsStarted_ = 0;
  std::uint64_t latest_ = 0;
  bool loadedOnce_ = false;

  QLineEdit* search_;
  QTimer* debounce_;
  QStackedWidget* results_;
  QLabel* message_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
};

QUENVAR_APP_EXPORT QCoro::Task<std::optional<Party>> pickParty(QWidget* context,
                                                               StateContainer& container,
                                                               Router& router,
                                                               BusinessSummary business,
                                                               PartyKind kind);

}  // namespace quenvar
