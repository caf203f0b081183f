// The pieces around a person who is both a customer and a supplier (a customer record linked to a
// supplier record), hosted by the party screens.
//
// LinkedPartyCard ("linked.card"): "Same person as supplier: <name>" (or "... customer: ..."),
// "Owes you" with the customer record's balance and "You owe" with the supplier record's (the same
// rows from either record), then the net line ("linked.net": "Net: owes you <amount>", "Net: you
// owe <amount>", "Net: nothing to pay") or, in two currencies, the sentence that they cannot be
// offset; and the actions "Offset" ("linked.offset": one currency, a maximum above zero,
// "payments.write"), "Open the other record" ("linked.open", replaces the location), "Share both
// sides" ("linked.share") and "Remove link" ("linked.remove": "customers.write" and
// "suppliers.write"; asks first; the balances do not change).
//
// OffsetDialog: "Offset · <name>", the explanation, the date, the amount ("offset.amount", at first
// the maximum; above zero and at most the maximum) and the description ("offset.note"); "Offset"
// ("offset.save") records the offset with one client request identifier per dialog (a retry after
// a failure is the same request), refreshes the ledger views, shows "Saved and posted" and closes.
//
// linkOtherRecord: links the party to a new record of the other kind made from its name, phone,
// email, address and currency ("link.createNew"; a new customer record without a valid mobile
// number asks for one, "link.mobile" / "link.mobileSave") or to an existing record chosen with the
// party picker ("link.chooseExisting"); then refreshes and shows "Changes saved". Cancelling any
// step ends it silently; a failure shows describeError (a record made before a failed link stays).
//
// shareBothSides: loads the other record and both statements and opens the share preview of both
// sides, named "Tolumbra-both-sides-<customer code>.png".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QDialog>
#include <QFrame>
#include <QString>

#include <optional>
#include <string>

class QPushButton;

namespace quenvar {

class BusyActionBinding;
class DateField;
class LedgerField;
class Router;

class QUENVAR_APP_EXPORT LinkedPartyCard final : public QFrame {
  Q_OBJECT
 public:
  LinkedPartyCard(StateContainer& container, Router& router, BusinessSummary business, Party party,
                  QWidget* parent = nullptr);

 private:
  QCoro::Task<void> removeLink();
  QCoro::Task<void> offset();

  StateContainer& container_;
  Router& router_;
  BusinessSummary business_;
  Party party_;
};

class QUENVAR_APP_EXPORT OffsetDialog final : public QDialog {
  Q_OBJECT
 public:
  OffsetDialog(StateContainer& container, std::string businessId, std::string customerId,
               const QString& name, std::string currencyCode, Decimal maximum,
               QWidget* parent = nullptr);
  const std::string& clientRequestId() const { return clientRequestId_; }

 private:
  QCoro::Task<void> save();

  StateContainer& container_;
  std::string businessId_;
  std::string customerId_;
  std::string currencyCode_;
  Decimal maximum_;
  std::string clientRequestId_;
  DateField* date_;
  LedgerField* amount_;
  LedgerField* note_;
  BusyActionBinding* busy_;
};

QUENVAR_APP_EXPORT QCoro::Task<std::optional<QString>> askMobile(QWidget* context);
QUENVAR_APP_EXPORT QCoro::Task<void> linkOtherRecord(QWidget* context, StateContainer& container,
                                                     Router& router, BusinessSummary business,
                                                     Party party);
QUENVAR_APP_EXPORT QCoro::Task<void> shareBothSides(QWidget* context, StateContainer& container,
                                                    BusinessSummary business, Party party);

}  // namespace quenvar
