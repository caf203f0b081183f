// GeneralLedgerScreen: the postings of one account of a server business with their running
// balance ("/settings/accounts/<id>").
//
// Shows, in the shared page frame titled "code · name" when the account is in the business's
// chart (accountsProvider), else "General ledger": through AsyncView of
// generalLedgerProvider({business, account}), the text "No transactions yet" (key "gl.empty")
// when there are no lines, otherwise the painted list "gl.lines" of one row per line, newest first
// (key "gl.line.<n>", n counted from 0 in that order; the ledger comes whole and its rows are cut
// in pages in memory): the description or, without one, the label of the transaction's type; the
// date in the display calendar, " · " and the document number; at the end "Debit <amount>" when
// the debit is above zero, else "Credit <amount>" (the amount isolated left to right, the pair
// read in the interface's direction), and under it the signed running balance with the base
// currency. Activating a row (click, Enter or Space) goes to "/transactions/<transaction id>".
// A change of language, digits or calendar shows the rows again in it. The opening and closing
// balances and the reversed mark are not shown. Calls: generalLedgerProvider (cached per business
// and account; Retry after a failure invalidates the whole family) and accountsProvider (for the
// title only: a chart that fails or lacks the account leaves the title "General ledger"). Without a
// selected business only a progress indicator shows. It writes nothing.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <string>

namespace quenvar {

class PageFrame;
class PagedListModel;
class PagedListView;
struct PaintedRow;
template <typename T>
class AsyncView;
class Router;

class QUENVAR_APP_EXPORT GeneralLedgerScreen final : public QWidget {
  Q_OBJECT
 public:
  GeneralLedgerScreen(StateContainer& container, Router* router, std::string accountId,
                      QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  QWidget* buildList(const LedgerData& ledger);
  PaintedRow ledgerRow(int position, const StatementLine& line) const;
  void follow();

  StateContainer& container_;
  QPointer<Router> router_;
  std::string accountId_;
  std::string businessId_;
  std::string baseCurrencyCode_;
  PageFrame* page_ = nullptr;
  AsyncView<LedgerData>* view_ = nullptr;
  PagedListModel* lines_ = nullptr;
  PagedListView* list_ = nullptr;
  bool subscribed_ = false;
  Subscription chart_;
};

}  // namespace quenvar
