// The dashboard's figures of a device-mode business, made from its local trial balance
// (localTrialBalanceProvider).
//
// DeviceDashboardFigures: three equal cards side by side - "Cash and bank accounts"
// ("device.cash"), "Receivables" ("device.receivable"), "Payables" ("device.payable"), the keys on
// the unsigned amounts in the base currency. While the trial balance loads or after a failure
// every figure reads zero; it never shows an error.
//
// The view writes nothing and keeps no state. (The reports tab's view of a device business, over
// the same trial balance, is reports/screens/device_reports_view.h.)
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


}  // namespace quenvar
