// PartyFormScreen: creates a customer or supplier ("/customers/new", "/suppliers/new") or edits one
// ("/<word>/<id>/edit").
//
// Shows an PageFrame titled "New customer" / "New supplier" / "Edit": name ("party.name",
// required), code, phone ("party.phone"; a customer's is a required mobile number, a supplier's is
// free), email (suppliers), address, currency ("party.currency"), credit limit (customers; empty or
// above zero), opening balance (new parties, "party.opening"; empty or any number) with its note,
// notes, and Save ("party.save", disabled while saving; Enter in a line field saves too). Fields
// are checked only when Save is pressed. While no business is selected, or an edited party has no
// value yet, a progress indicator.
//
// An edited party fills the form once; later refreshes of it leave the user's edits alone. Fields
// a kind does not show still go back unchanged (a customer's stored email, a supplier's credit
// limit).
//
// Calls saveParty with a client request identifier made once per form (a repeated save after a
// failure is the same request), then invalidateLedger, then goes to "<base>/<id>" and shows
// "Changes saved"; a failure shows describeError and keeps the form filled.
//
// The currency choices are the business's active currencies in the provider's order; the form's
// own currency (the edited party's, else the base currency) is always among them, also when it is
// not active (or the list is empty or still loading), so the drop-down never shows another
// currency than the one that will be saved.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "administration/admin_models.h"
#include "core/business_summary.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace quenvar {

class PageFrame;
class BusyActionBinding;
class LedgerField;
class Router;

// The currency codes to offer: the active ones, in order, with `current` added at the end when it
// is not among them (and not empty).
QUENVAR_APP_EXPORT std::vector<std::string> currencyChoices(
    const std::vector<BusinessCurrencyInfo>& currencies, const std::string& current);

class QUENVAR_APP_EXPORT PartyFormScreen final : public QWidget {
  Q_OBJECT
 public:
  PartyFormScreen(StateContainer& container, Router& router, PartyKind kind,
                  std::optional<std::string> id = std::nullopt, QWidget* parent = nullptr);
  ~PartyFormScreen() override;

  const std::string& clientRequestId() const { return clientRequestId_; }

 private:
  void showBusiness(const std::optional<BusinessSummary>& business);
  void fillOnce(const Party& party);
  void refreshCurrencies();
  bool validate();
  PartyInput input() const;
  QCoro::Task<void> save();

  StateContainer& container_;
  Router& router_;
  PartyKind kind_;
  std::optional<std::string> id_;
  std::string clientRequestId_;
  std::optional<BusinessSummary> business_;
  std::string currencyCode_;
  std::optional<std::string> rowVersion_;
  std::optional<Party> loaded_;
  std::vector<BusinessCurrencyInfo> currencies_;
  bool filled_ = false;

  QStackedLayout* stack_ = nullptr;
  LedgerField* name_ = nullptr;
  LedgerField* code_ = nullptr;
  LedgerField* phone_ = nullptr;
  LedgerField* email_ = nullptr;
  LedgerField* address_ = nullptr;
  LedgerField* currency_ = nullptr;
  QComboBox* currencyBox_ = nullptr;
  LedgerField* creditLimit_ = nullptr;
  LedgerField* opening_ = nullptr;
  LedgerField* notes_ = nullptr;
  QPlainTextEdit* notesEdit_ = nullptr;
  QPushButton* save_ = nullptr;
  BusyActionBinding* busy_ = nullptr;
  Subscription businessSubscription_;
  Subscription partySubscription_;
  Subscription currenciesSubscription_;
};

}  // namespace quenvar
