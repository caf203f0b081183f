// DayReportScreen ("/dashboard/day"): one day of the selected business - its four totals (the day
// summary) and every transaction of the day - with a step to the previous and the next day
// ("dayReport.previous", "dayReport.next", the latter only before today), the day as a button
// that opens the date picker up to today ("dayReport.date"), and the share action
// ("dayReport.share", present once a summary has arrived) that opens the share preview of
// DayReportContent under "Tolumbra-day-<y>-<m>-<d>.png".
//
// DayReportContent: the body of the picture: the business's name, "Day report · <date>", the four
// totals (unsigned, uncoloured), the count ("No transactions", "1 transaction", "<n>
// transactions"), "No transactions yet" for an empty day, and one inert row per transaction
// ("dayReport.trx.<id>": the type's icon and colour, label · party · category - struck through
// when reversed - and the transaction's own unsigned amount). The totals and the count are always
// the whole day's.
//
// The page shows the same: the content without its rows, on a card, is the header of a painted
// list ("dayReport.list", PagedListView) whose rows are the day's transactions in the day's order,
// with the same texts, icon, colours and key (dayReportRow); a click, Enter or Space opens the
// transaction. The rows are cut a page at a time from the summary already read, so a busy day
// costs the rows in view, not a widget per transaction.
//
// Reads daySummaryProvider (business, base currency, shown day): the whole day at once, since the
// totals need every transaction. Retry invalidates the family. Without a selected business only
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
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QToolButton;

namespace quenvar {

class Clock;
class MoneyText;
class PagedListModel;
class PagedListView;
class Router;
struct PaintedRow;
template <typename T>
class AsyncView;

// The rows of the page's list cut from the summary at a time.
inline constexpr int kDayReportPageSize = 50;

// A transaction of the day as a row of the page's list: the type's glyph and colour, label ·
// party · category as its title (struck out when reversed), the unsigned amount in the type's
// colour; key "dayReport.trx.<id>".
QUENVAR_APP_EXPORT PaintedRow dayReportRow(const QWidget* context, const TransactionSummary& trx);

class QUENVAR_APP_EXPORT DayReportContent final : public QWidget {
  Q_OBJECT
 public:
  enum class Rows { every, none };
  // Rows::none: the totals and the count only (the page paints the rows under them).
  DayReportContent(const BusinessSummary& business, const DaySummary& summary,
                   Rows rows = Rows::every, QWidget* parent = nullptr);

  // Shows another day of the same business in the widgets already made: its date, totals, count
  // and the line of an empty day (the only widget made or dropped here). For Rows::none, the
  // page's header; the picture with its rows is made anew.
  void setSummary(const DaySummary& summary);

 private:
  QWidget* row(const TransactionSummary& trx);
  void showDayAndCount(const DaySummary& summary);

  QVBoxLayout* column_ = nullptr;
  QLabel* heading_ = nullptr;
  MoneyText* sales_ = nullptr;
  MoneyText* moneyIn_ = nullptr;
  MoneyText* moneyOut_ = nullptr;
  MoneyText* cashInHand_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* empty_ = nullptr;  // "No transactions yet", on an empty day only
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
  PagedListView* list() const { return list_; }
  PagedListModel* rows() const { return rows_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build(const std::optional<BusinessSummary>& business);
  void follow();
  void refreshDay();
  void showSummary();  // summary_
  void refreshRows();  // the language, digits or calendar changed
  QCoro::Task<void> pick();

  StateContainer& container_;
  Router& router_;
  std::shared_ptr<const Clock> clock_;
  std::optional<BusinessSummary> business_;
  bool built_ = false;
  std::chrono::year_month_day day_;
  std::optional<std::chrono::year_month_day> shownDay_;  // the day whose rows the list holds
  // The day shown, copied once from the provider: the totals, the list's rows and the share
  // action read this one copy.
  std::shared_ptr<const DaySummary> summary_;
  // The totals over the rows, made with the first summary and given each later one.
  DayReportContent* totals_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QPushButton* date_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* share_ = nullptr;
  AsyncView<std::shared_ptr<const DaySummary>>* view_ = nullptr;
  PagedListModel* rows_ = nullptr;
  PagedListView* list_ = nullptr;
  QVBoxLayout* header_ = nullptr;  // the card with the totals, over the rows
  bool subscribed_ = false;        // to the digit preference
  Subscription subscription_;
  Subscription businessSubscription_;
};

}  // namespace quenvar
