// FiscalYearsScreen: the fiscal years of a server business, their closing and the currency
// revaluation ("/settings/fiscal-years", title "Fiscal years").
//
// Shows, through AsyncView of fiscalYearsProvider(business), one card per year in the server's
// order (key "fy.year.<id>"): a closed or open padlock, the name, "start – end · Closed|Open"
// (dates in the display calendar) followed by " · 1 draft" / " · N drafts" when the year has
// drafts, and, for an open year and a user who may manage the business ("business.manage"),
// "Close year" (key "fy.close.<id>"). In the top bar, for a user with "currencies.manage" while
// the business has an active currency other than its base currency, "Revalue" (key
// "fy.revalue").
// Close year: asks first (confirmAction; anything but the confirmation sends nothing), then
// AccountingRepository::closeYear, then invalidates fiscalYearsProvider and accountsProvider of the
// business and its ledger views; the list shows the year closed when fetched again. A refusal
// shows its described error. While a closing runs its button is disabled.
// Revalue: RevaluationDialog ("Currency revaluation": the currency, preselected to the first
// revaluable one, key "revalue.currency"; the date, today at the start, key "revalue.date";
// "Cancel" and "Revalue" (key "revalue.submit"), enabled only while a currency is chosen), then
// AccountingRepository::revalue, invalidateLedger and accountsProvider, and the message "No
// foreign-currency balances needed adjustment" for a zero net difference, else "Revaluation
// posted. Net difference: <signed amount in the base currency>". A refusal shows its described
// error. Retry after a failed load invalidates fiscalYearsProvider of the business. Without a
// selected business only a progress indicator shows. No year is ever reopened here.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "accounting/accounting_records.h"
#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/navigation/dialog_frame.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace quenvar {

class PageFrame;
template <typename T>
class AsyncView;
class DateField;
class Router;

// What the revaluation dialog hands back when confirmed.
struct RevaluationChoice {
  std::string currencyCode;
  std::chrono::year_month_day date;
};

class RevaluationDialog final : public DialogFrame {
  Q_OBJECT
 public:
  // `choice` receives the currency and date when "Revalue" is pressed; it stays empty otherwise.
  RevaluationDialog(const std::vector<std::string>& currencies, std::chrono::year_month_day today,
                    std::shared_ptr<std::optional<RevaluationChoice>> choice, QWidget* context);

 private:
  QComboBox* currency_ = nullptr;
  DateField* date_ = nullptr;
  std::shared_ptr<std::optional<RevaluationChoice>> choice_;
};

class QUENVAR_APP_EXPORT FiscalYearsScreen final : public QWidget {
  Q_OBJECT
 public:
  FiscalYearsScreen(StateContainer& container, Router* router, QWidget* parent = nullptr);

  QCoro::Task<void> closeYear(std::string yearId);
  QCoro::Task<void> revalue();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildList(const std::vector<FiscalYearInfo2>& years);
  void follow();

  StateContainer& container_;
  std::optional<BusinessSummary> business_;
  AsyncView<std::vector<FiscalYearInfo2>>* view_ = nullptr;
  QPushButton* revalue_ = nullptr;
  std::vector<std::string> revaluable_;
  Subscription currencies_;
};

}  // namespace quenvar
