// DeviceReportsView: the reports tab of a device business (localTrialBalanceProvider) - a card of
// three rows that replace the location ("deviceReports.day" -> "/dashboard/day",
// "deviceReports.itemSales" -> "/reports/item-sales", "deviceReports.statements" ->
// "/customers"), then the trial balance card ("deviceReports.trialBalance"): a thin progress bar
// while loading, the described error on failure, else its title and the TrialBalanceTable
// ("deviceReports.tbTable": the headings, one line per account - code, name, debit, credit - and
// the total line), at most 880 wide, standing at the reading start of its card.
// It writes nothing and keeps no state.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace quenvar {

class Router;

class QUENVAR_APP_EXPORT DeviceReportsView final : public QWidget {
  Q_OBJECT
 public:
  // The widest the trial balance's table grows.
  static constexpr int kTrialBalanceWidth = 880;

  DeviceReportsView(StateContainer& container, Router& router, BusinessSummary business,
                    QWidget* parent = nullptr);

 private:
  void show(const AsyncValue<std::vector<TrialBalanceRow>>& value);
  BusinessSummary business_;
  QVBoxLayout* balance_ = nullptr;
  Subscription subscription_;
};

}  // namespace quenvar
