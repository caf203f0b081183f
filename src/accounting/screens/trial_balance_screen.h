// TrialBalanceScreen: the server's trial balance of the selected server business at a chosen
// date ("/settings/trial-balance").
//
// Shows, in the shared page frame: the "As of" date (today at the start; key "tb.asOf"), then,
// through AsyncView, one card: the column headings "Account", "Debit" and "Credit" (key
// "tb.headings"), a divider, a row per account in the server's order ("code · name", and the
// amount in the Debit column when the debit balance is above zero, else in the Credit column), a
// divider and the totals row (key "tb.totals": "Total", "Balanced" in the income colour or "Not
// balanced" in the expense colour as the server judged, the debit total and the credit total in
// their columns). The amount columns line up (each as wide as its widest text); the labels of a
// row are keyed "debit" and "credit".
// Calls: trialBalanceProvider({date, business}); a date chosen again answers from that cache.
// Retry after a failure invalidates the whole family. Without a selected business it shows a
// progress indicator only. It writes nothing.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "accounting/accounting_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <string>

class QLabel;

namespace quenvar {

class DateField;
template <typename T>
class AsyncView;
class Router;

class QUENVAR_APP_EXPORT TrialBalanceScreen final : public QWidget {
  Q_OBJECT
 public:
  TrialBalanceScreen(StateContainer& container, Router* router, QWidget* parent = nullptr);

  std::chrono::year_month_day asOf() const { return asOf_; }
  // Follows the trial balance of `date` from now on.
  void setAsOf(std::chrono::year_month_day date);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildCard(const TrialBalance& balance);
  void follow();

  StateContainer& container_;
  std::string businessId_;
  std::chrono::year_month_day asOf_;
  DateField* date_ = nullptr;
  AsyncView<TrialBalance>* view_ = nullptr;
};

}  // namespace quenvar
