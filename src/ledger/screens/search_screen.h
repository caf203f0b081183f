// SearchScreen ("/dashboard/search"): one field that finds customers, suppliers and transactions
// of the selected business (ledger_search.h decides what is asked, in which order, and what an
// amount matches).
//
// Shows: an PageFrame "Search" with the field ("search.query", "Name, mobile, number or amount",
// focused on opening) and, under it: the described error of a failed search, a progress indicator
// while the first search after an empty field runs, "Nothing found.", or the sections
// "Customers", "Suppliers" and "Transactions" (each only when it has rows). A party row goes to
// "/customers/<id>" or "/suppliers/<id>"; a transaction row to "/transactions/<id>".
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

class Router;

class QUENVAR_APP_EXPORT SearchScreen final : public QWidget {
  Q_OBJECT
 public:
  SearchScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  ~SearchScreen() override;

 private:
  QWidget* buildPage(const BusinessSummary& business);
  QCoro::Task<void> run(BusinessSummary business, std::string text, int generation);
  void showProgress();
  void showIdle();  // the empty box: what can be searched
  void showResult(const LedgerSearchResult& result);
  void showFailure(std::exception_ptr error);
  void clearResults();

  StateContainer& container_;
  Router& router_;
  QLineEdit* field_ = nullptr;
  QTimer* debounce_ = nullptr;
  QVBoxLayout* results_ = nullptr;
  int generation_ = 0;
  bool hasResult_ = false;
};

}  // namespace quenvar
