// PaymentFormScreen: money received from a customer ("/customers/<id>/payment", "Receive payment")
// or paid to a supplier ("/suppliers/<id>/payment", "Pay supplier"), applied to the party's open
// items; with "?correct=<transaction id>" it corrects that payment.
//
// Shows the party's balance with its word, the correction banner, the date, the amount
// ("pay.amount", above zero), the cash or bank account ("pay.cash"; only active accounts in the
// party's currency, "Only <code> accounts are shown"; required), "Apply the payment to" with
// "Apply to oldest first" ("pay.oldest"), one card per open item with its allocation field
// ("pay.alloc.<number>"; an item without a number uses its transaction id), the allocation error,
// the description, the reference and Save ("pay.save"; Enter in the amount, the description or the
// reference saves too).
//
// The open items are asked for once per form (again on the next change of the party or the
// accounts after a failure; and after any change of the books while the form has not been shown
// yet, as when it is made ahead, Router::prepare). The form first shows once they are in, or once
// its party is known and the read failed or has taken kOpenItemsGrace (an empty body until then, or
// the waiting page while the party was being read; the list's progress bar after it): laid out and
// painted once with its list, rather than without it first and again when it comes a moment later.
// Every change of the amount spreads it over the items oldest first (allocateOldestFirst),
// overwriting the fields; a text that is not a number changes nothing. An allocation field is
// empty, or a number from zero to the item's outstanding amount. Allocations above the amount stop
// the save with "Applied amounts exceed the payment amount"; what is not applied stays an advance.
//
// Save pressed (or Enter) while the form still reads what a save needs (its party, its accounts,
// the corrected payment, the open items) is kept and runs once the last of them has come, checks
// first, as if pressed then; a second press meanwhile adds nothing. An amount typed before the
// open items came is spread over them when they come, unless an allocation is there already
// (none typed is ever replaced); so a payment saved that way settles its items as one typed after
// them would. When the open items' read fails while a save waits, the save is given up and the
// failure shown (the payment is not kept as an advance unasked; a new press saves without the
// items); so too when the corrected payment cannot be read (a new press saves a new payment). An
// answer that comes after the user typed or chose never replaces it: the corrected payment fills
// only the fields not typed into (amount, description, reference) and the date and account only
// when the user has not picked one.
//
// Calls: transaction (a corrected payment, once), openItems, recordPayment with one client
// request identifier per form, invalidateLedger, finishCorrection. After a save it goes to the
// party and shows "Saved and posted", or instead the warning that the corrected payment could not
// be cancelled. The cancellation and the refresh run even when the form was closed meanwhile.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "ledger/screens/entry_forms/entry_form_parts.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QShowEvent;
class QStackedLayout;
class QVBoxLayout;

namespace quenvar {

class PageFrame;
class PagedListView;
class PaymentOpenItems;
class BusyActionBinding;
class DateField;
class LedgerField;
class Router;

class QUENVAR_APP_EXPORT PaymentFormScreen final : public QWidget {
  Q_OBJECT
 public:
  // How long the form waits for its open items before it shows without them.
  static constexpr int kOpenItemsGrace = 100;  // milliseconds
  // The wait that forms made from now on use, in milliseconds (kOpenItemsGrace unless set): the
  // large-book benchmark sets it long under a profiler, whose slow reads would otherwise run out
  // of it and profile the other way of showing the form.
  static int openItemsGrace();
  static void setOpenItemsGrace(int milliseconds);

  PaymentFormScreen(StateContainer& container, Router& router, PartyKind kind, std::string id,
                    std::optional<std::string> correct = std::nullopt, QWidget* parent = nullptr);
  ~PaymentFormScreen() override;

  const std::string& clientRequestId() const;
  PagedListView* openItemsList() const { return list_; }
  PaymentOpenItems* openItemsModel() const { return model_; }
  // Opens the line editor on `row`'s allocation box, with `typed` in place of its text when given.
  void editAllocation(int row, const QString& typed = {});

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void retranslate();
  void showBusiness(const std::optional<BusinessSummary>& business);
  void refresh();
  // Shows the form, or keeps the body empty a moment while the open items are on their way (see
  // above).
  void showFormWhenReady();
  // Shows the body's waiting page (while the party is read), made when first shown.
  void showWaiting();
  void ensureOpenItems();
  void showOpenItems();
  void autoAllocate();
  // Spreads an amount typed before the open items came over them (see the top of the file).
  void spreadTypedAmount();
  // Closes the line editor, its text kept in its row or not; does nothing when it is closed.
  void closeEditor(bool keep);
  void placeEditor();
  void fitList();
  // Shows or hides the bars of the form's and the list's scroll areas now (see there).
  void settleScrollBars();
  // Before the form is first laid out, in a scroll area of `area`: shows the area's bar when the
  // form is taller than the area at the width it has beside the bar, hides it otherwise, so that
  // the form is laid out once, at the width it keeps. (Shown or hidden as the area finds after a
  // first layout, the bar changes the width and the form is laid out again.) The area decides
  // again, on a queued call, once the form has been laid out.
  void holdBar(QSize area);
  // The widgets shown by few forms, made when first asked for (hidden, in their place).
  QProgressBar& itemsProgress();
  QLabel& noItemsLine();
  QLineEdit& allocationEditor();
  QLabel& allocationErrorLine();
  AllocationMap currentAllocations() const;
  bool validate();
  // Whether an answer the form needs before it can save is still on its way.
  bool reading() const;
  QCoro::Task<void> loadCorrected(std::string businessId, std::string transactionId);
  QCoro::Task<void> loadOpenItems(std::string businessId);
  // After a change of the books, while the form has not been shown: the items it read dropped
  // and read again (a read on its way is answered no more).
  void readOpenItemsAgain();
  QCoro::Task<void> save();

  StateContainer& container_;
  Router& router_;
  PartyKind kind_;
  std::string id_;
  std::optional<std::string> correct_;
  mutable std::string clientRequestId_;  // made on first use

  std::optional<BusinessSummary> business_;
  std::optional<Party> party_;
  std::vector<CashAccountInfo> cashAccounts_;
  std::optional<std::string> cashAccountId_;
  bool openItemsLoaded_ = false;  // the items are in model_
  bool openItemsPending_ = false;
  int openItemsRead_ = 0;   // counts the reads asked for: an answer to an earlier one is dropped
  bool everShown_ = false;  // the screen has been shown
  int seenRevision_ = -1;   // of the books (transactionsRevisionProvider)
  bool correctionAsked_ = false;
  bool formShown_ = false;  // the form has been shown (its party known) at least once
  // The form's wait for its open items before it first shows (see showFormWhenReady).
  enum class OpenItemsWait { none, waiting, over };
  OpenItemsWait openItemsWait_ = OpenItemsWait::none;
  std::optional<TransactionSummary> corrected_;
  // What has come of the form's reads (an error counts as come; the open items: see above).
  bool partyRead_ = false;
  bool cashRead_ = false;
  bool correctionRead_ = false;
  HeldSave heldSave_;
  UserChoices chosen_;

  QStackedLayout* stack_ = nullptr;
  QWidget* waiting_ = nullptr;  // the screen's page while there is no business; made then
  QStackedLayout* bodyStack_ = nullptr;
  QWidget* bodyWaiting_ = nullptr;  // the body's page while the form waits; made then
  QVBoxLayout* column_ = nullptr;  // the form's column of fields
  PageFrame* page_ = nullptr;
  QScrollArea* scroll_ = nullptr;  // the scrolling form
  QLabel* balance_ = nullptr;
  DateField* date_ = nullptr;
  LedgerField* amount_ = nullptr;
  QLineEdit* amountEdit_ = nullptr;
  LedgerField* cash_ = nullptr;
  QComboBox* cashBox_ = nullptr;
  QLabel* cashNote_ = nullptr;
  QLabel* applyHeading_ = nullptr;
  QPushButton* oldest_ = nullptr;
  QProgressBar* itemsProgress_ = nullptr;  // these four: null until first shown
  QLabel* noItems_ = nullptr;
  PaymentOpenItems* model_ = nullptr;
  PagedListView* list_ = nullptr;
  QLineEdit* editor_ = nullptr;
  int editRow_ = -1;   // the row the editor edits; -1 while it is closed
  QString editStart_;  // that row's text when the editor opened (Esc puts it back)
  QLabel* allocationError_ = nullptr;
  LedgerField* description_ = nullptr;
  LedgerField* reference_ = nullptr;
  QPushButton* save_ = nullptr;
  BusyActionBinding* busy_ = nullptr;

  Subscription businessSubscription_;
  Subscription partySubscription_;
  Subscription cashSubscription_;
  Subscription revisionSubscription_;
};

}  // namespace quenvar
