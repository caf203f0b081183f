// TransactionsScreen: the root page of the "/transactions" tab - every transaction of the selected
// business, newest first, 50 at a time.
//
// Shows: a strip of eight type chips ("All", then Income, Expense, Sale, Purchase, CustomerPayment,
// SupplierPayment, Reversal by their labels; no keys), the list of TransactionTiles on cards (a
// click goes to "/transactions/<id>"), "No transactions yet" when nothing is loaded and nothing is
// loading, a progress indicator while a page loads, and "Load more" when a further page exists.
// A failure with nothing loaded shows ErrorRetry (Retry reloads page 1); a failure of a later page
// keeps the rows and "Load more" asks for that page again. The floating "New transaction"
// ("transactions.new", for "transactions.write" and "transactions.post") opens a sheet with
// "Record income" ("new.income") and "Record expense" ("new.expense"). F5 reloads.
//
// Each page's rows sit in a block of their own: "Load more" lays out only the new block, and the
// rows already shown stay the same widgets, untouched, so a press costs the same at row 50 as at
// row 5,000. A start-over drops every block.
// Calls: LedgerApi::transactions, one page at a time, only when the user asks (no loading on
// scroll). Reloads from page 1 on a chip, on another business and whenever
// transactionsRevisionProvider changes (any write to the books).
// Refuses: mixing pages of two queries - a page that arrives after the filter, the business or the
// books changed belongs to an older query and is dropped (TransactionPager).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/transaction_pager.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedLayout;
class QStackedWidget;

namespace quenvar {

class BusySpinner;
class CardList;
class Router;
class TransactionTile;

class QUENVAR_APP_EXPORT TransactionsScreen final : public QWidget {
  Q_OBJECT
 public:
  TransactionsScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  ~TransactionsScreen() override;

  const TransactionPager& pager() const { return pager_; }
  // The tiles shown, in list order.
  QList<TransactionTile*> tiles() const;

 public Q_SLOTS:
  // Starts over at page 1 with the chosen filter.
  void reload();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void showBusiness(const std::optional<BusinessSummary>& business);
  void choose(std::optional<std::string> type);
  void startLoad();
  QCoro::Task<void> loadMore();
  void redraw();
  void clearTiles();
  void appendPage(std::size_t from);
  void retranslate();
  void placeFab();
  void sizeChips();
  QCoro::Task<void> openNewSheet();

  StateContainer& container_;
  Router& router_;
  std::optional<BusinessSummary> business_;
  std::optional<std::string> type_;
  TransactionPager pager_;
  int seenRevision_ = -1;
  int tilesGeneration_ = -1;

  QStackedLayout* stack_ = nullptr;
  QButtonGroup* chips_ = nullptr;
  QStackedWidget* listArea_ = nullptr;
  QWidget* errorBox_ = nullptr;
  CardList* list_ = nullptr;
  // One block per page shown, in order; the tiles of every block, in order.
  QList<QPointer<QWidget>> pages_;
  QList<QPointer<TransactionTile>> tiles_;
  QLabel* empty_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  QPushButton* loadMore_ = nullptr;
  QPushButton* fab_ = nullptr;
  Subscription businessSubscription_;
  Subscription revisionSubscription_;
};

}  // namespace quenvar
