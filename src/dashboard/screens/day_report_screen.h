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
// opens its transaction; without one (the picture) rows are inert. The totals and the count are
// always the whole day's. The picture has every row; the page makes its rows a page of
// kDayReportRowsPerPage at a time, in the day's order: the next page as the list is scrolled to
// within a screen of its end, or with "dayReport.more" under the rows (keyboard and screen
// readers; the keyboard's focus goes on to the first row of the last page).
//
// Reads daySummaryProvider (business, base currency, shown day): the whole day at once, since the
// totals need every transaction and reading them costs a few milliseconds where making their rows
// costs about one and a half each. Retry invalidates the family. Without a selected business only
// a progress indicator shows. It writes nothing.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "dashboard/home_figures.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QVBoxLayout;
class QToolButton;

namespace quenvar {

class Clock;
class Router;
template <typename T>
class AsyncView;

// Rows made at once on the page: more than a screenful of a tall window.
inline constexpr std::size_t kDayReportRowsPerPage = 25;

class QUENVAR_APP_EXPORT DayReportContent final : public QWidget {
  Q_OBJECT
 public:
  using Open = std::function<void(const std::string& transactionId)>;
  static constexpr std::size_t kEveryRow = std::numeric_limits<std::size_t>::max();
  // The first `rowsPerPage` rows are made at once, the others by showMore.
  DayReportContent(const BusinessSummary& business, const DaySummary& summary, Open open = {},
                   std::size_t rowsPerPage = kEveryRow, QWidget* parent = nullptr);

  std::size_t shownRows() const;
  bool hasMore() const;
  // Makes the next page of rows; nothing once every row is shown.
  void showMore();

 private:
  QWidget* row(const TransactionSummary& trx);

  Open open_;
  std::size_t rowsPerPage_;
  std::vector<TransactionSummary> transactions_;  // the whole day, when it takes more than a page
  QVBoxLayout* rows_ = nullptr;
  QPushButton* more_ = nullptr;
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
  QPointer<DayReportContent> content_;
  Subscription subscription_;
  Subscription businessSubscription_;
};

}  // namespace quenvar
