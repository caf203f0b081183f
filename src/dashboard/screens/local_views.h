// The views of a device-mode business made from its local trial balance
// (localTrialBalanceProvider).
//
// DeviceDashboardFigures: three equal cards side by side - "Cash and bank accounts"
// ("device.cash"), "Receivables" ("device.receivable"), "Payables" ("device.payable"), the keys on
// the unsigned amounts in the base currency. While the trial balance loads or after a failure
// every figure reads zero; it never shows an error.
//
// DeviceReportsView: the reports tab of a device business - a card of three rows that replace the
// location ("deviceReports.day" -> "/dashboard/day", "deviceReports.itemSales" ->
// "/reports/item-sales", "deviceReports.statements" -> "/customers"), then the trial balance card
// ("deviceReports.trialBalance"): a thin progress bar while loading, the described error on
// failure, else one line per account ("tb.<code>": code left to right in 56, name, debit and
// credit in 120 each) and the total line ("Total", "device.tbDebit", "device.tbCredit").
// Neither view writes anything or keeps state.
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

class MoneyText;
class Router;

class QUENVAR_APP_EXPORT DeviceDashboardFigures final : public QWidget {
  Q_OBJECT
 public:
  DeviceDashboardFigures(StateContainer& container, BusinessSummary business,
                         QWidget* parent = nullptr);

 private:
  void show(const std::vector<TrialBalanceRow>& rows);
  BusinessSummary business_;
  MoneyText* cash_ = nullptr;
  MoneyText* receivable_ = nullptr;
  MoneyText* payable_ = nullptr;
  Subscription subscription_;
};

class QUENVAR_APP_EXPORT DeviceReportsView final : public QWidget {
  Q_OBJECT
 public:
  DeviceReportsView(StateContainer& container, Router& router, BusinessSummary business,
                    QWidget* parent = nullptr);

 private:
  void show(const AsyncValue<std::vector<TrialBalanceRow>>& value);
  BusinessSummary business_;
  QVBoxLayout* balance_ = nullptr;
  Subscription subscription_;
};

}  // namespace quenvar
