// PartyDetailScreen: one customer ("/customers/<id>") or supplier ("/suppliers/<id>") with its
// balance, its actions and its statement.
//
// Shows an PageFrame titled with the party's name; for a writer of this kind ("customers.write" /
// "suppliers.write") the top bar has Edit ("party.edit", to "<base>/<id>/edit") and Archive
// ("party.archive": asks, archives, refreshes the party lists and goes back to the list; a
// refusal such as an open balance is shown as describeError and the screen stays). The header
// card: the balance word, the balance, code · phone · address, and the buttons that the rights
// allow: "party.charge" (sale or purchase form), "party.invoice" (customers), "party.statement"
// (the server's statement report; for a device-mode business, which has no server report, the
// whole statement as a PDF to print or share, once the first page has a value), "party.alsoOther"
// (link a record of the other kind), "party.remind" (customers who owe something: the net when
// both linked records use one currency, else the balance), "party.shareStatement" (once the
// first page has a value) and "party.payment". Under it the LinkedPartyCard of a linked person,
// then "Statement": the lines newest first (partyLedgerPageProvider gives the newest page; the
// list, "statement.list", reads the page of the lines it shows by their offset, kStatementPageSize
// a time, and counts the whole statement, so its scroll bar spans every line and a line far down
// reads only its page), each a painted row "ledger.<number>" (a line without a number:
// "ledger.<transaction id>") with its description or type (struck through when reversed),
// date · number · type, "+" and the debit or "−" (U+2212) and the credit, and the running balance
// with its sign; a click, Enter or Space opens the transaction. With "transactions.reverse" a row
// that is not reversed and not a reversal has a menu (its three dots, a right click or the menu
// key: the QMenu "entryMenu.<transaction id>"): Edit opens the correcting form above this screen
// (or says that this kind of entry cannot be edited), Delete runs deleteTransaction. The header
// above the lines scrolls with them. A page that fails leaves its rows blank until the list
// moves. A new first page (after any write) reads the list again and drops pages of the old one
// still on their way. The PDF and the shared picture read the whole statement when asked.
//
// The party's details that come before the statement's first page wait for it, kStatementWaitMs at
// most (as long as the waiting spinner stays blank), so that the page is laid out and painted once
// with both; past the wait the party shows alone and the statement follows as it comes.
//
// In a device-mode business, for a writer of payments, the payment form ("<base>/<id>/payment") is
// made ahead (Router::prepare) once the page has shown its party for kPreparePaymentMs, counted
// again from each move of the statement's list: a person reads the page before pressing the
// button, and the form then shows at once. Made once each time the page is shown (a change of the
// books meanwhile has the form read its open items again). Not in a server business: the form
// would ask the server for the party's open items on every visit.
//
// A failed party load shows the error view in place of the whole body (Retry refreshes this
// party); a failed statement load only in place of the statement (Retry refreshes it).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/lists/row_delegate.h"
#include "ui/theme/line_icons.h"

#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QMenu;
class QStackedLayout;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace quenvar {

class PageFrame;
class PagedListModel;
class PagedListView;
class Router;
template <typename T>
class AsyncView;
class ActionButton;

// The amount a customer is reminded of: the net of linked records in one currency, else the
// balance.
QUENVAR_APP_EXPORT Decimal amountOwed(const Party& party);

class QUENVAR_APP_EXPORT PartyDetailScreen final : public QWidget {
  Q_OBJECT
 public:
  PartyDetailScreen(StateContainer& container, Router& router, PartyKind kind, std::string id,
                    QWidget* parent = nullptr);
  ~PartyDetailScreen() override;

  // The size of the header's button icons and of the bar's edit and archive icons.
  static constexpr int kButtonIcon = 16;
  // How long the party's details wait for the statement's first page when they come first: as
  // long as a busy spinner waits before it shows (BusySpinner::kRevealDelayMs), so that the wait
  // shows nothing the page would not have shown, and the page is laid out and painted once with
  // both instead of once with each.
  static constexpr int kStatementWaitMs = 100;
  // The wait of the pages made from now on (kStatementWaitMs unless set): a test that holds the
  // database's worker lengthens it, so that a loaded machine does not end it before the test lets
  // the first page through, and ends it with the harness's virtual clock.
  static void setStatementWait(std::chrono::milliseconds wait);
  // How long the page shows its party before the payment form is made ahead (see the top).
  static constexpr int kPreparePaymentMs = 500;
  // The line icons the page paints when it is first shown, as it paints them in `theme` (for
  // drawing them ahead while the home page waits; line_icons.h): the bar's back, edit and archive,
  // each header button that the rights may show, and the statement rows' menu.
  static QList<LineIconPicture> iconsPaintedFirst(const QuenvarTheme& theme);
  // The header's fonts in `theme` with the texts they paint first (for warmGlyphs; app_fonts.h):
  // the buttons' labels, the balance's words and figures, the contact line's letters and digits,
  // and the statement's heading.
  static QList<std::pair<QFont, QString>> glyphsPaintedFirst(const QuenvarTheme& theme);
  // The labels of the header's buttons that the rights may show, a customer's and a supplier's,
  // in `theme`'s language (for shaping them ahead: ActionButton keeps every label it shaped).
  static QStringList buttonLabels(const QuenvarTheme& theme);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void preparePayment();
  void showBusiness(const std::optional<BusinessSummary>& business);
  void showParty(const Party& party);
  void followParty(const AsyncValue<Party>& value);
  void showHeldParty();
  void layOutNow();
  void rebuildHeader();
  void fillActions();
  void placeActions();
  QWidget* buildStatement(const StatementPage& page);
  PaintedRow statementRow(const std::string& currencyCode, const StatementLine& line) const;
  QMenu* entryMenu(const std::string& transactionId);
  bool can(const char* permission) const;
  QCoro::Task<void> archive();
  QCoro::Task<void> shareStatement();
  // The whole statement, read when asked, drawn in the preview: as a picture, or as a PDF to
  // print.
  QCoro::Task<void> statementPdf();
  QCoro::Task<void> openStatement(bool asPdf);
  QCoro::Task<void> entryAction(std::string transactionId, bool edit);
  void remind();

  StateContainer& container_;
  Router& router_;
  PartyKind kind_;
  std::string id_;
  std::optional<BusinessSummary> business_;
  std::optional<Party> party_;
  bool statementShown_ = false;
  std::string statementCurrency_;  // of the lines shown
  bool sharing_ = false;

  QStackedLayout* stack_ = nullptr;
  QWidget* waiting_ = nullptr;  // made when first shown
  PageFrame* page_ = nullptr;
  QToolButton* edit_ = nullptr;
  QToolButton* archive_ = nullptr;
  AsyncView<Party>* partyView_ = nullptr;
  // The party's details that came before the statement's first page, held for it (at most
  // kStatementWaitMs, on this timer, "party.statementWait").
  QTimer* statementWait_ = nullptr;
  QTimer* preparePayment_ = nullptr;  // kPreparePaymentMs from the party shown
  bool paymentPrepared_ = false;      // while the page is shown
  std::optional<AsyncValue<Party>> heldParty_;
  QWidget* content_ = nullptr;
  QVBoxLayout* headerLayout_ = nullptr;          // the header's cards, in the column
  QGridLayout* actionsGrid_ = nullptr;           // the header's buttons, in its card
  std::vector<ActionButton*> actions_;           // in their order, shown or not
  std::vector<ActionButton*> statementActions_;  // shown once the statement is
  QLabel* statementHeading_ = nullptr;
  AsyncView<StatementPage>* statementView_ = nullptr;
  PagedListModel* lines_ = nullptr;
  PagedListView* list_ = nullptr;
  Subscription businessSubscription_;
  Subscription partyShown_;
  Subscription partyLaidOut_;
  Subscription statementLaidOut_;
};

}  // namespace quenvar
