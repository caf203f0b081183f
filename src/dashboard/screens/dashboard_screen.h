// DashboardScreen ("/dashboard"): the home page of the tab shell for the selected business.
//
// Top to bottom, in a scrolling column: the greeting "Welcome, <name>" ("dashboard.greeting": the
// signed-in user's full name, else the device owner's name, else nothing); TodayCard when the
// business grants "transactions.read"; WhoOwesCard when it grants "customers.read"; for a server
// business whose member may view reports ("reports.view"), the seven period chips ("period.<name>",
// "This month" at first) and the server's figures for the chosen range (dashboardProvider, keyed
// with the ledger revision so that every ledger write fetches again): KpiGrid in 4, 3 or 2
// columns by the page's width (1100 and 700), MonthlyChart, "Recent transactions"
// ("dashboard.recent": TransactionTile rows that go to "/transactions/<id>", or "No transactions
// yet") and, when not empty, "Customers who owe the most" ("dashboard.topReceivables") and
// "Suppliers owed the most" ("dashboard.topPayables"), whose rows go to "/customers/<id>" and
// "/suppliers/<id>" with the unsigned balance (orange above zero, green below). Last comes
// DeviceDashboardFigures for a device business, else SyncCard. The quick-entry "+" floats at the
// bottom end.
//
// The custom chip asks for a start and then an end date with the date picker of the display
// calendar (the end no earlier than the start; in the Gregorian calendar 1 January 2000 to a year
// from now) and changes nothing when either is cancelled. F5 fetches the figures again (every key
// of the family), as Retry does. A failure of the figures shows the error view with Retry; the
// chips and the other cards stay usable. Without a selected business only a progress indicator
// shows and nothing is fetched. The page writes nothing. Once it has been shown and painted, it
// lets the application's font warmer (app_fonts.h) load the theme's fonts and draw the glyphs of
// the list rows' and page titles' fonts in the idle turns that follow, so that the next page
// opened finds them loaded and rasterized.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "platform/state_container.h"
#include "reports/reports_repository.h"
#include "ui/app_export.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quenvar {

class Clock;
class QuickEntryButton;
class Router;
template <typename T>
class AsyncView;

class QUENVAR_APP_EXPORT DashboardScreen final : public QWidget {
  Q_OBJECT
 public:
  DashboardScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  ~DashboardScreen() override;

  PeriodPreset preset() const { return preset_; }
  // Any preset but custom; the figures of its range follow.
  void selectPreset(PeriodPreset preset);
  // The custom preset over these dates.
  void setCustomRange(std::chrono::year_month_day from, std::chrono::year_month_day to);
  DateRange range() const;
  int kpiColumns() const;
  // The flow of the custom chip.
  QCoro::Task<void> pickCustom();
  // Every key of the figures fetched again (Retry, F5).
  void refreshFigures();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build(const std::optional<BusinessSummary>& business);
  void followFigures();
  void refreshChips();
  void refreshGreeting();
  QWidget* figures(const DashboardData& data);
  void placeQuickEntry();

  StateContainer& container_;
  Router& router_;
  std::shared_ptr<const Clock> clock_;
  std::optional<BusinessSummary> business_;
  PeriodPreset preset_ = PeriodPreset::thisMonth;
  std::optional<std::chrono::year_month_day> customStart_;
  std::optional<std::chrono::year_month_day> customEnd_;
  QVBoxLayout* column_ = nullptr;
  QLabel* greeting_ = nullptr;
  QList<QPushButton*> chips_;
  AsyncView<DashboardData>* view_ = nullptr;
  QuickEntryButton* quickEntry_ = nullptr;
  Subscription businessSubscription_;
  Subscription revisionSubscription_;
  Subscription sessionSubscription_;
  Subscription figuresSubscription_;
  QString warmUpGiven_;  // the theme and pixel ratio whose idle warm-up was given to the warmer
};

}  // namespace quenvar
