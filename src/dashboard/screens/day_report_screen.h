// DayReportScreen ("/dashboard/day"): one day of the selected business - its four totals (the day
// summary) and every transaction of the day - with a step to the previous and the next day
// ("dayReport.previous", "dayReport.next", the latter only before today), the day as a button
// that opens the date picker up to today ("dayReport.date"), and the share action
// ("dayReport.share", present once a summary has arrived) that opens the share preview of
// DayReportContent under "Tolumbra-day-<y>-<m>-<d>.png".
//
// DayReportContent: the body drawn on the page and in the picture: the business's name, "Day
// report · <date>", the four totals (unsigned, uncoloured), the count ("No transactions",
// "1 transaction", "<n> transactions"), "No transactions yet" for an empty day, and one row per
// transaction ("dayReport.trx.<id>": the type's icon and colour, label · party · category - struck
// through when reversed - and the transaction's own unsigned amount). With an open callback a row
// opens its transaction; without one (the picture) rows are inert.
//
// Reads daySummaryProvider (business, base currency, shown day); Retry invalidates the family.
// Without a selected business only a progress indicator shows. It writes nothing.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "app/screens/app_export.h"
#include "businesses/business_summary.h"
#include "dashboard/home_figures.h"
#include "platform/state_container.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPushButton;
class QVBoxLayout;
class QToolButton;

namespace quenvar {

class Clock;
class Router;
template <typename T>
class AsyncView;

class QUENVAR_APP_EXPORT DayReportContent final : public QWidget {
  Q_OBJECT
 public:
  using Open = std::function<void(const std::string& transactionId)>;
  DayReportContent(const BusinessSummary& business, const DaySummary& summary, Open open = {},
                   QWidget* parent = nullptr);
};

class QUENVAR_APP_EXPORT DayReportScreen final : public QWidget {
  Q_OBJECT
 public:
  DayReportScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  std::chrono::year_month_day day() const { return day_; }
  void setDay(std::chrono::year_month_day day);
  // Moves the shown day by whole calendar days.
  void shift(int days);
  QString pictureFileName() const;
  // Opens the share preview of the current summary (what the share action does).
  QCoro::Task<void> share();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void build(const std::optional<BusinessSummary>& business);
  void follow();
  void refreshDay();
  QCoro::Task<void> pick();

  StateContainer& container_;
  Router& router_;
  std::shared_ptr<const Clock> clock_;
  std::optional<BusinessSummary> business_;
  bool built_ = false;
  std::chrono::year_month_day day_;
  std::optional<DaySummary> summary_;
  QVBoxLayout* body_ = nullptr;
  QPushButton* date_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* share_ = nullptr;
  AsyncView<DaySummary>* view_ = nullptr;
  Subscription subscription_;
  Subscription businessSubscription_;
};

}  // namespace quenvar
