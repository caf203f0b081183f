// The two cards at the top of the home page.
//
// TodayCard ("home.today"): "Today · <date>" and the "Day report" button ("home.dayReport",
// goes to "/dashboard/day"), then the day summary of today (daySummaryProvider with the business's
// base currency): a thin progress bar while it loads, the described error on failure, else four
// figures ("today.sales", "today.in", "today.out", "today.cash" on the amounts), 4 a row from an
// inner width of 640, else 2. Amounts are unsigned.
//
// WhoOwesCard ("home.whoOwes"): customersWhoOweProvider of the business. "Who owes you" with the
// count ("1 customer", "<n> customers") and the total of every listed customer's base balance
// ("whoOwes.total"), or "Nobody owes you money right now."; then the first five customers
// ("whoOwes.<id>": avatar, name, owed amount; a tap goes to "/customers/<id>"), each with a
// "Send reminder" button ("whoOwes.remind.<id>") that hands paymentReminderText to
// sendWhatsAppMessage (when neither WhatsApp nor the share sheet takes it, the snack bar says
// so); "See all" ("whoOwes.seeAll", to "/customers") when there are more than five.
//
// Both read through the one ledger interface and refresh when a ledger write bumps the revision;
// neither writes anything. A failure stays inside the card.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "dashboard/home_figures.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QFrame>

#include <chrono>
#include <exception>
#include <memory>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace quenvar {

class FlowLayout;
class Router;

// A thin, endless progress bar.
QUENVAR_APP_EXPORT QProgressBar* thinProgress();
// The described error of `error` in the language of `context`, as a wrapped label.
QUENVAR_APP_EXPORT QLabel* errorLine(const QWidget* context, std::exception_ptr error);

class QUENVAR_APP_EXPORT TodayCard final : public QFrame {
  Q_OBJECT
 public:
  TodayCard(StateContainer& container, Router& router, BusinessSummary business,
            QWidget* parent = nullptr);
  int figureColumns() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void show(const AsyncValue<std::shared_ptr<const DaySummary>>& value);
  void refreshTitle();
  // Follows the clock's day: a card kept while the day turned (its page hidden behind another
  // tab overnight) shows the new day's title and figures when it is shown again.
  void followToday();

  StateContainer& container_;
  BusinessSummary business_;
  std::chrono::year_month_day today_;
  QLabel* title_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  FlowLayout* figures_ = nullptr;
  Subscription subscription_;
};

class QUENVAR_APP_EXPORT WhoOwesCard final : public QFrame {
  Q_OBJECT
 public:
  WhoOwesCard(StateContainer& container, Router& router, BusinessSummary business,
              QWidget* parent = nullptr);

 private:
  void show(const AsyncValue<std::vector<Party>>& value);
  void remind(const Party& customer);

  StateContainer& container_;
  Router& router_;
  BusinessSummary business_;
  QVBoxLayout* layout_ = nullptr;
  Subscription subscription_;
};

}  // namespace quenvar
