// TransactionsScreen: the root page of the "/transactions" tab - every transaction of the selected
// business, newest first.
//
// Shows: a strip of eight type chips ("All", then Income, Expense, Sale, Purchase, CustomerPayment,
// SupplierPayment, Reversal by their labels; no keys), the list ("transactions.list"): one painted
// row per transaction (transactionRow: the same texts as a TransactionTile; key "trx.<id>"); a
// click, Enter or Space goes to "/transactions/<id>". The list's length is the reader's total
// count: its scroll bar spans every transaction and the rows of a page are read when they come
// into view (50 a page; the pages around the rows in view are kept, the others let go).
// "No transactions yet" when the list is empty, a progress indicator until the first page comes;
// a failure of the first page shows ErrorRetry (Retry reads it again); a failure of a later page
// leaves its rows blank until the list is scrolled again. The floating "New transaction"
// ("transactions.new", for "transactions.write" and "transactions.post") opens a sheet with
// "Record income" ("new.income") and "Record expense" ("new.expense"); the list ends with room
// for it. F5 reloads.
// Calls: LedgerApi::transactions, a page by its number at a time. Starts over on a chip, on
// another business and whenever transactionsRevisionProvider changes (any write to the books).
// Refuses: mixing pages of two queries - a page that arrives after the filter, the business or the
// books changed belongs to an older query and is dropped (PagedListModel).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>

class QButtonGroup;
class QScrollArea;
class QLabel;
class QPushButton;
class QStackedLayout;
class QStackedWidget;

namespace quenvar {

class BusySpinner;
struct QuenvarTheme;
class PagedListModel;
class PagedListView;
class Router;

class QUENVAR_APP_EXPORT TransactionsScreen final : public QWidget {
  Q_OBJECT
 public:
  TransactionsScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  ~TransactionsScreen() override;

  // The type chips' labels in the theme's language, as the strip shows them: the home page's
  // idle warm-up shapes them ahead (ChipButton keeps every label it shaped).
  static QStringList chipLabels(const QuenvarTheme& theme);

  PagedListModel* rows() const { return rows_; }
  PagedListView* list() const { return list_; }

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
  void redraw();
  void retranslate();
  void placeFab();
  // Scrolls the chips' strip so that the chosen chip is in view (once the strip is laid out).
  void revealChosenChip();
  QCoro::Task<void> openNewSheet();

  StateContainer& container_;
  Router& router_;
  std::optional<BusinessSummary> business_;
  std::optional<std::string> type_;
  int seenRevision_ = -1;

  QStackedLayout* stack_ = nullptr;
  QButtonGroup* chips_ = nullptr;
  QScrollArea* strip_ = nullptr;
  QWidget* body_ = nullptr;        // the chips over the list
  QWidget* noBusiness_ = nullptr;  // made when first shown, as the error and the empty text
  QStackedWidget* listArea_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QWidget* waiting_ = nullptr;
  PagedListModel* rows_ = nullptr;
  PagedListView* list_ = nullptr;
  QLabel* empty_ = nullptr;
  bool subscribed_ = false;
  QPushButton* fab_ = nullptr;
  Subscription businessSubscription_;
  Subscription revisionSubscription_;
};

}  // namespace quenvar
