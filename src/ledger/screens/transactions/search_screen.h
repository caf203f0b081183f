// SearchScreen ("/dashboard/search"): one field that finds customers, suppliers and transactions
// of the selected business (ledger_search.h decides what is asked, in which order, and what an
// amount matches).
//
// Shows: an PageFrame "Search" with the field ("search.query", "Name, mobile, number or amount",
// focused on opening) and, under it, a painted list ("search.list", PagedListView) whose header
// holds what is not a transaction: the described error of a failed search, a progress indicator
// while the first search after an empty field runs, "Nothing found.", or the sections
// "Customers" and "Suppliers" (each only when it has rows; at most 20 PartyRow widgets each) and
// the heading "Transactions" when there are some. The transactions found are the list's rows, as
// the transaction list paints them (transactionRow), cut a page at a time from the answer held in
// memory. A party row goes to "/customers/<id>" or "/suppliers/<id>"; a transaction row (click,
// Enter or Space) to "/transactions/<id>".
//
// Typing restarts a 300 ms timer ("search.debounce"); when it fires the trimmed text is searched
// (an empty text removes the results without a request). A running search is not cancelled, but
// only the newest one is shown; until it finishes the previous result stays.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_search.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <string>

class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace quenvar {

class PagedListModel;
class PagedListView;
class Router;

// The transactions found, cut from the answer at a time.
inline constexpr int kSearchPageSize = 50;

class QUENVAR_APP_EXPORT SearchScreen final : public QWidget {
  Q_OBJECT
 public:
  SearchScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  ~SearchScreen() override;

  // The list of the page shown now (null without a business).
  PagedListView* list() const { return list_; }
  PagedListModel* rows() const { return rows_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildPage(const BusinessSummary& business);
  QCoro::Task<void> run(BusinessSummary business, std::string text, int generation);
  void showProgress();
  void showIdle();  // the empty box: what can be searched
  void showResult(const LedgerSearchResult& result);
  void showFailure(std::exception_ptr error);
  void clearResults();
  void refreshRows();  // the language, digits or calendar changed

  StateContainer& container_;
  Router& router_;
  QLineEdit* field_ = nullptr;
  QTimer* debounce_ = nullptr;
  QVBoxLayout* results_ = nullptr;  // the list's header
  PagedListView* list_ = nullptr;
  PagedListModel* rows_ = nullptr;
  int generation_ = 0;
  bool hasResult_ = false;
  bool subscribed_ = false;  // to the digit preference
};

}  // namespace quenvar
