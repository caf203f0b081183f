#include "ledger/screens/entry_forms/payment_form_screen.h"

#include "accounts/account_providers.h"
#include "books/corrections.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/entry_forms/entry_form_parts.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/entry_forms/payment_open_items.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/parties_screen.h"
#include "localization/texts/ledger_forms_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/form_field.h"
#include "ui/forms/keyboard_order.h"
#include "ui/forms/show_message.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/row_delegate.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <utility>

namespace quenvar {

namespace {

namespace o = texts::operationForm;
namespace pf = texts::paymentForm;

struct PaymentSave {
  StateContainer* container = nullptr;
  std::shared_ptr<LedgerApi> ledger;
  const AppLocalizations* l10n = nullptr;
  std::string businessId;
  PartyKind kind = PartyKind::customer;
  PaymentBodyArgs body;
  std::optional<TransactionSummary> corrected;
};

// Records the payment, refreshes the ledger views and cancels a corrected payment, whether or not
// the form is still there; `warning` receives the text of a cancellation that failed.
QCoro::Task<void> recordPaymentAndFinish(PaymentSave save,
                                         std::shared_ptr<std::optional<std::string>> warning) {
  QCoro::Task<TransactionDetails> recording =
      save.ledger->recordPayment(save.businessId, save.kind, save.body);
  co_await std::move(recording);
  invalidateLedger(*save.container, save.businessId);
  if (save.corrected) {
    QCoro::Task<std::optional<std::string>> finishing =
        finishCorrection(*save.container, *save.l10n, save.businessId, *save.corrected);
    *warning = co_await std::move(finishing);
  }
}

// The label tone of the theme that colours a balance as balanceColor does ("" for none).
QString balanceToneName(const Decimal& balance) {
  const std::optional<MoneyTone> tone = balanceTone(balance);
  if (!tone) return {};
  switch (*tone) {
    case MoneyTone::income:
      return QStringLiteral("income");
    case MoneyTone::expense:
      return QStringLiteral("expense");
    case MoneyTone::warning:
      return QStringLiteral("warning");
    case MoneyTone::neutral:
      break;
  }
  return QStringLiteral("muted");
}

// Rows the open items' list shows at most before it scrolls.
constexpr int kRowsShown = 5;
constexpr int kListTopPadding = 16;  // the list's own room above its first row

// Whether a key typed on the list begins an allocation (a digit of any script, or a mark).
bool beginsAmount(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key.text();
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  return first.isDigit() || first == QLatin1Char('.') || first == QChar(0x066B);
}

int openItemsGraceMs = PaymentFormScreen::kOpenItemsGrace;

}  // namespace

int PaymentFormScreen::openItemsGrace() { return openItemsGraceMs; }

void PaymentFormScreen::setOpenItemsGrace(int milliseconds) { openItemsGraceMs = milliseconds; }

PaymentFormScreen::PaymentFormScreen(StateContainer& container, Router& router, PartyKind kind,
                                     std::string id, std::optional<std::string> correct,
                                     QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      kind_(kind),
      id_(std::move(id)),
      correct_(std::move(correct)),
      heldSave_(
          this, [this] { return reading(); },
          [this] { startDetached(ledgerLog(), "save in payment form screen", save()); }) {
  // The page's frame, its body and the scrolling form are in their places before the form's
  // fields are made: a widget put into a parent afterwards takes the parent's style again with
  // every widget under it (half of what opening the form cost, when the form was made first and
  // put into them). The form is the current page of both stacks from the start: a stack that
  // switches pages while the screen is not shown yet polishes and lays out the page it shows,
  // which the screen's first showing does again. (The body's stack switches to a small waiting
  // page, made then and put before the form, while the party is on its way: see showWaiting; it
  // stays empty while only the open items are: see showFormWhenReady. The screen's own waiting
  // page, for a time without a business, is made when there is none: see showBusiness.)
  // The screen and its body are plain boxes (own_look.h).
  keepOwnLook(this);
  stack_ = new QStackedLayout(this);
  auto* body = new QWidget;
  keepOwnLook(body);
  bodyStack_ = new QStackedLayout(body);
  page_ = new PageFrame(QString(), body,
                        {.floatingActionButton = nullptr, .actions = {}, .router = &router_}, this);
  stack_->addWidget(page_);
  QScrollArea* scroll = scrollingForm(new QWidget, body);
  scroll_ = scroll;
  bodyStack_->addWidget(scroll);

  QWidget* form = scroll->widget();
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  // The balance and the heading stand on one line each, measured once (WrappedLabel, unwrapped).
  balance_ = new WrappedLabel(QString(), form);
  balance_->setWordWrap(false);
  balance_->setObjectName(QStringLiteral("pay.balance"));
  setStyleRole(balance_, "textStyle", QStringLiteral("titleMedium"));
  column->addWidget(balance_);
  const EntryFormStart start =
      addEntryFormStart(column, container_.read(clockProvider)->today(), QStringLiteral("pay"));
  date_ = start.date;
  amount_ = start.amount;
  amountEdit_ = start.amountEdit;
  cash_ = new LedgerField(o::cashAccount, comboBoxNamed(QStringLiteral("pay.cash")), nullptr, {},
                          form);
  cashBox_ = static_cast<QComboBox*>(cash_->input());
  // Word-wrapped labels are asked their height at many widths while the form is laid out.
  cashNote_ = new WrappedLabel(QString(), cash_);
  cashNote_->setWordWrap(true);
  setStyleRole(cashNote_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(cashNote_, "tone", QStringLiteral("muted"));
  cash_->layout()->addWidget(cashNote_);
  column->addWidget(cash_);

  column->addSpacing(6);
  auto* applyRow = new QHBoxLayout;
  applyHeading_ = new WrappedLabel(QString(), form);
  applyHeading_->setWordWrap(false);
  setStyleRole(applyHeading_, "textStyle", QStringLiteral("titleMedium"));
  oldest_ = new QPushButton(form);
  oldest_->setObjectName(QStringLiteral("pay.oldest"));
  oldest_->setAutoDefault(false);
  setStyleRole(oldest_, "variant", QStringLiteral("text"));
  applyRow->addWidget(applyHeading_, 1);
  applyRow->addWidget(oldest_);
  column->addLayout(applyRow);
  // The progress bar of the open items, the line of a party without any, the allocations' editor
  // and their error are made when first shown (see the methods making them): most forms show
  // none of them, and a widget made is styled and measured with the form whether shown or not.
  column_ = column;
  model_ = new PaymentOpenItems(this);
  list_ = new PagedListView(
      new RowDelegate({.gap = 0, .sidePadding = 14, .mark = 0, .card = true}), form);
  list_->setObjectName(QStringLiteral("pay.items"));
  list_->setModel(model_);
  list_->setFocusPolicy(Qt::StrongFocus);
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  list_->setVisible(false);
  column->addWidget(list_);

  const EntryFormEnd end = addEntryFormEnd(column, QStringLiteral("pay"));
  description_ = end.description;
  reference_ = end.reference;
  save_ = end.save;

  busy_ = new BusyActionBinding(this);
  busy_->bindButton(save_);
  heldSave_.showOn(save_);
  auto submit = [this] { startDetached(ledgerLog(), "save in payment form screen", save()); };
  connect(save_, &QPushButton::clicked, this, submit);
  focusWhenShown(amountEdit_);
  for (QLineEdit* edit : {amountEdit_, end.descriptionEdit, end.referenceEdit}) {
    connect(edit, &QLineEdit::returnPressed, this, submit);
  }
  connect(amountEdit_, &QLineEdit::textEdited, this, [this] { autoAllocate(); });
  connect(list_, &PagedListView::rowActivated, this,
          [this](const QModelIndex& index) { editAllocation(index.row()); });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeEditor(); });
  connect(oldest_, &QPushButton::clicked, this, [this] { autoAllocate(); });
  connect(cashBox_, &QComboBox::activated, this, [this](int index) {
    cashAccountId_ = cashBox_->itemData(index).toString().toStdString();
    chosen_.cashAccount = true;
  });
  connect(date_, &DateField::dateChanged, this, [this] { chosen_.date = true; });

  followLayoutOrder(form);
  correctionRead_ = !correct_.has_value();
  retranslate();
  revisionSubscription_ = container_.listen(
      transactionsRevisionProvider,
      [this](int revision) {
        const int seen = std::exchange(seenRevision_, revision);
        if (seen != -1 && seen != revision) readOpenItemsAgain();
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  businessSubscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { showBusiness(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

PaymentFormScreen::~PaymentFormScreen() = default;

const std::string& PaymentFormScreen::clientRequestId() const {
  // Made when first needed: the first secure random bytes of a process cost milliseconds, which
  // opening the form need not pay.
  if (clientRequestId_.empty()) clientRequestId_ = uuid::v4();
  return clientRequestId_;
}

void PaymentFormScreen::showBusiness(const std::optional<BusinessSummary>& business) {
  if (business_ && business && business_->id == business->id) return;
  business_ = business;
  partySubscription_ = Subscription();
  cashSubscription_ = Subscription();
  partyRead_ = false;
  cashRead_ = false;
  if (!business_ && waiting_ == nullptr) {
    waiting_ = waitingPage(this);
    stack_->insertWidget(0, waiting_);
  }
  stack_->setCurrentWidget(business_ ? static_cast<QWidget*>(page_) : waiting_);
  if (!business_) return;
  const std::string businessId = business_->id;
  partySubscription_ = container_.listen(
      partyProvider({.businessId = businessId, .id = id_, .kind = kind_}),
      [this](const AsyncValue<Party>& value) {
        if (value.hasValue()) party_ = *value.value();
        partyRead_ = value.hasValue() || value.hasError();
        refresh();
        heldSave_.answered();
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  cashSubscription_ = container_.listen(
      cashAccountsProvider(businessId),
      [this](const AsyncValue<std::vector<CashAccountInfo>>& value) {
        cashAccounts_ = value.value().value_or(std::vector<CashAccountInfo>());
        if (value.hasError()) cashAccounts_.clear();
        cashRead_ = value.hasValue() || value.hasError();
        refresh();
        heldSave_.answered();
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  if (correct_ && !correctionAsked_) {
    correctionAsked_ = true;
    startDetached(ledgerLog(), "loadCorrected in payment form screen",
                  loadCorrected(businessId, *correct_));
  }
  refresh();
}

void PaymentFormScreen::refresh() {
  if (!business_) return;
  ensureOpenItems();
  QString title = textFor(this, kind_ == PartyKind::customer ? pf::receivePayment : pf::paySupplier);
  if (party_) title += partSeparator(this) + qs(party_->name);
  page_->setTitle(title);
  if (!party_) {
    showWaiting();
    return;
  }
  showFormWhenReady();

  const std::string balanceWord = balanceLabel(l10nOf(this), kind_, party_->balance);
  balance_->setText(qs(balanceWord) + QStringLiteral(": ") +
                    isolateLtr(formatMoney(this, party_->balance, party_->currencyCode)));
  // The balance's colour is the theme's tone rule (the colour balanceColor gives), not a style
  // sheet of the label's own: a label with its own sheet is styled apart from the others, and
  // styled again each time the sheet is set. Set again only when it changes, for the same reason.
  const QString tone = balanceToneName(party_->balance);
  if (balance_->property("tone").toString() != tone) setStyleRole(balance_, "tone", tone);
  setSuffix(amountEdit_, qs(party_->currencyCode));
  const std::string currency = party_->currencyCode;
  cashNote_->setText(textFor(this, pf::onlyCurrency, {{"currency", currency}}));

  std::vector<CashAccountInfo> choices;
  for (const CashAccountInfo& account : cashAccounts_) {
    if (account.isActive && account.currencyCode == party_->currencyCode) {
      choices.push_back(account);
    }
  }
  if (!cashAccountId_ && !choices.empty()) cashAccountId_ = choices.front().id;
  fillCashBox(cashBox_, choices, cashAccountId_);
}

void PaymentFormScreen::showFormWhenReady() {
  if (!formShown_ && openItemsPending_ && openItemsWait_ != OpenItemsWait::over) {
    // A read on its way is waited for a moment, from when the form could first show: the body
    // stays empty meanwhile, or keeps the waiting page it shows while the party was read. (The
    // waiting page is for a wait that may last; this one lasts a moment, and after it the form
    // shows with its list's progress bar.)
    if (bodyStack_->currentWidget() == scroll_) scroll_->hide();
    if (openItemsWait_ == OpenItemsWait::none) {
      openItemsWait_ = OpenItemsWait::waiting;
      QTimer::singleShot(openItemsGrace(), this, [this] {
        openItemsWait_ = OpenItemsWait::over;
        if (party_) showFormWhenReady();
      });
    }
    return;
  }
  if (!formShown_) {
    formShown_ = true;
    // The list and its neighbours are set while the form is still hidden, so that it is laid out
    // once, as it shows.
    showOpenItems();
    // The form's bar is in its place before the form is first laid out (see holdBar): now when
    // the area has been given its size already, else when it is given one.
    if (scroll_->testAttribute(Qt::WA_Resized)) {
      holdBar(scroll_->size());
    } else {
      scroll_->installEventFilter(this);
    }
    bodyStack_->setCurrentWidget(scroll_);
    scroll_->show();  // (hidden while the body waited empty)
    settleScrollBars();
    // (A form made ahead, hidden, takes no focus: its field has it when first shown.)
    if (amountEdit_->isVisible()) amountEdit_->setFocus();
    return;
  }
  bodyStack_->setCurrentWidget(scroll_);
}

void PaymentFormScreen::showWaiting() {
  if (bodyWaiting_ == nullptr) {
    // Before the form, hidden; the form stays current until the waiting page is.
    bodyWaiting_ = waitingPage(bodyStack_->parentWidget());
    bodyStack_->insertWidget(0, bodyWaiting_);
  }
  bodyStack_->setCurrentWidget(bodyWaiting_);
}

void PaymentFormScreen::ensureOpenItems() {
  if (openItemsLoaded_ || openItemsPending_ || !business_) return;
  openItemsPending_ = true;
  startDetached(ledgerLog(), "loadOpenItems in payment form screen", loadOpenItems(business_->id));
}

void PaymentFormScreen::readOpenItemsAgain() {
  if (everShown_ || !business_) return;
  // What was read may be out of date: none of it is shown, or taken for an amount typed, while
  // the new read is on its way (the list's progress bar shows, as before a first read came).
  model_->setItems({}, party_ ? party_->currencyCode : std::string());
  openItemsLoaded_ = false;
  openItemsPending_ = false;
  ++openItemsRead_;
  if (formShown_) showOpenItems();
  ensureOpenItems();
}

QCoro::Task<void> PaymentFormScreen::loadOpenItems(std::string businessId) {
  QPointer<PaymentFormScreen> self(this);
  const int read = openItemsRead_;
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  std::optional<std::vector<OpenItem>> items;
  std::exception_ptr failure;
  try {
    QCoro::Task<std::vector<OpenItem>> loading = ledger->openItems(businessId, kind_, id_);
    items = co_await std::move(loading);
  } catch (const std::exception&) {
    // the progress bar stays; the next refresh asks again, and the payment can be saved without
    failure = std::current_exception();
  }
  if (!self || self->openItemsRead_ != read) co_return;
  self->openItemsPending_ = false;
  if (items) {
    self->openItemsLoaded_ = true;
    // The list's model keeps the items (the form no copy of its own); what it shows is formatted
    // for the rows in view when they are painted.
    self->model_->setItems(std::move(*items),
                           self->party_ ? self->party_->currencyCode : std::string());
    self->spreadTypedAmount();
  }
  if (!self->formShown_) {
    // The form waited for them (or for this failure): it shows now, with its list laid out once.
    if (self->party_) self->showFormWhenReady();
  } else if (items) {
    self->showOpenItems();
    self->settleScrollBars();
  }
  if (failure && self->heldSave_.held()) {
    // A save pressed meanwhile was meant to settle items: not saved as an advance unasked.
    self->heldSave_.drop();
    showMessage(self, qs(describeError(l10nOf(self), failure)), true);
    co_return;
  }
  self->heldSave_.answered();
}

void PaymentFormScreen::spreadTypedAmount() {
  if (!amountEdit_->isModified()) return;  // none typed, or the corrected payment's
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (!model_->allocation(row).isEmpty()) return;  // allocations there stay as they are
  }
  autoAllocate();
}

void PaymentFormScreen::showOpenItems() {
  const bool loaded = openItemsLoaded_;
  const bool any = model_->rowCount() > 0;
  // (The progress bar is needed from the form's first showing on, and only while the items are
  // not in.)
  if (itemsProgress_ != nullptr || (formShown_ && !loaded)) itemsProgress().setVisible(!loaded);
  if (noItems_ != nullptr || (loaded && !any)) noItemsLine().setVisible(loaded && !any);
  oldest_->setVisible(loaded && any);
  list_->setVisible(loaded && party_ && any);
  if (!loaded || !party_) return;
  closeEditor(true);
  const int current = list_->currentIndex().isValid() ? list_->currentIndex().row() : 0;
  model_->presentAgain(party_->currencyCode);
  list_->presentAgain();
  if (model_->rowCount() > 0) {
    // Current for the keyboard, not chosen: no row is marked before the list is used.
    list_->selectionModel()->setCurrentIndex(
        model_->index(std::min(current, model_->rowCount() - 1)), QItemSelectionModel::NoUpdate);
  }
  fitList();
}

QProgressBar& PaymentFormScreen::itemsProgress() {
  if (itemsProgress_ == nullptr) {
    itemsProgress_ = new QProgressBar(list_->parentWidget());
    itemsProgress_->setRange(0, 0);
    itemsProgress_->setTextVisible(false);
    itemsProgress_->setMaximumHeight(4);
    itemsProgress_->setVisible(false);
    // Under the heading, before the line of no items and the list.
    QWidget* before = noItems_ != nullptr ? static_cast<QWidget*>(noItems_) : list_;
    column_->insertWidget(column_->indexOf(before), itemsProgress_);
  }
  return *itemsProgress_;
}

QLabel& PaymentFormScreen::noItemsLine() {
  if (noItems_ == nullptr) {
    noItems_ = new WrappedLabel(textFor(this, pf::noOpenItems), list_->parentWidget());
    noItems_->setWordWrap(true);
    setStyleRole(noItems_, "tone", QStringLiteral("muted"));
    noItems_->setVisible(false);
    column_->insertWidget(column_->indexOf(list_), noItems_);
  }
  return *noItems_;
}

QLineEdit& PaymentFormScreen::allocationEditor() {
  if (editor_ == nullptr) {
    editor_ = amountEdit({}, {}, list_->viewport());
    editor_->setFixedWidth(PaymentOpenItems::kBoxWidth);
    editor_->hide();
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setAllocation(editRow_, text); });
  }
  return *editor_;
}

QLabel& PaymentFormScreen::allocationErrorLine() {
  if (allocationError_ == nullptr) {
    allocationError_ = new WrappedLabel(QString(), list_->parentWidget());
    allocationError_->setObjectName(QStringLiteral("pay.allocError"));
    allocationError_->setWordWrap(true);
    setStyleRole(allocationError_, "tone", QStringLiteral("error"));
    allocationError_->setVisible(false);
    // Under the list.
    column_->insertWidget(column_->indexOf(list_) + 1, allocationError_);
  }
  return *allocationError_;
}

void PaymentFormScreen::settleScrollBars() {
  // A scroll area shows or hides its bar on a queued call, which may come after the next paint:
  // the form (or the list) painted at one width and laid out and painted again at the other. Set
  // now, from the sizes the form and the list have at this moment, the first paint is the last.
  if (!scroll_->isVisible()) return;
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(scroll_, &request);  // the bar's range, for the form's height
  scroll_->setVerticalScrollBarPolicy(scroll_->verticalScrollBarPolicy());  // the bar placed
  // The list lays its rows out on a timer; done now, it places its own bar (PagedListView).
  if (list_->isVisible()) list_->doItemsLayout();
}

void PaymentFormScreen::holdBar(QSize area) {
  const QWidget* form = scroll_->widget();
  const int width = area.width() - scroll_->verticalScrollBar()->sizeHint().width();
  const int height =
      form->hasHeightForWidth() ? form->heightForWidth(width) : form->sizeHint().height();
  scroll_->setVerticalScrollBarPolicy(height > area.height() ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
  // Given back once the form has been laid out.
  QMetaObject::invokeMethod(
      this, [this] { scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); },
      Qt::QueuedConnection);
}

void PaymentFormScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!everShown_ && !correct_ && !chosen_.date) {
    // Made ahead, the form may have been made on an earlier day than the one it shows on.
    const auto today = container_.read(clockProvider)->today();
    if (date_->date() != today) date_->setDate(today);
  }
  everShown_ = true;
  // Shown with the form: the scroll areas have their sizes now.
  if (formShown_) settleScrollBars();
}

void PaymentFormScreen::fitList() {
  const int rows = std::min(model_->rowCount(), kRowsShown);
  list_->setFixedHeight(kListTopPadding + rows * list_->rowDelegate()->rowHeight(list_) +
                        list_->bottomRoom() + 2);
}

void PaymentFormScreen::editAllocation(int row, const QString& typed) {
  if (row < 0 || row >= model_->rowCount()) return;
  closeEditor(true);
  const QModelIndex index = model_->index(row);
  list_->setCurrentIndex(index);
  list_->scrollTo(index);
  QLineEdit& editor = allocationEditor();
  editRow_ = row;
  editStart_ = model_->allocation(row);
  editor.setObjectName(PaymentOpenItems::keyOf(model_->items()[row]));
  // A screen reader names the editor by its row.
  editor.setAccessibleName(textFor(this, pf::allocation) + partSeparator(this) +
                           index.data(PagedListModel::PaintedRole).value<PaintedRow>().title);
  editor.setText(typed.isEmpty() ? model_->allocation(row) : typed);
  if (typed.isEmpty()) {
    editor.selectAll();
  } else {
    model_->setAllocation(row, typed);
  }
  placeEditor();
  editor.show();
  editor.setFocus(Qt::OtherFocusReason);
}

void PaymentFormScreen::closeEditor(bool keep) {
  if (editRow_ < 0) return;
  const int row = editRow_;
  editRow_ = -1;  // first: the focus leaving the editor comes back here
  model_->setAllocation(row, keep ? editor_->text() : editStart_);
  editor_->setObjectName(QString());
  const bool hadFocus = editor_->hasFocus();
  editor_->hide();
  if (hadFocus) list_->setFocus(Qt::OtherFocusReason);
}

void PaymentFormScreen::placeEditor() {
  if (editRow_ < 0) return;
  const QModelIndex index = model_->index(editRow_);
  const PaintedRow row = index.data(PagedListModel::PaintedRole).value<PaintedRow>();
  const QRect box =
      list_->rowDelegate()->boxRect(list_->visualRect(index), list_->layoutDirection(), row);
  editor_->setGeometry(box);
}

bool PaymentFormScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_ && event->type() == QEvent::Resize) {
    // The form's area given its first size (before the area lays the form out at it).
    scroll_->removeEventFilter(this);
    holdBar(static_cast<QResizeEvent*>(event)->size());
  } else if (watched == list_->viewport() && event->type() == QEvent::Resize) {
    placeEditor();
  } else if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (beginsAmount(*key) && list_->currentIndex().isValid()) {
      editAllocation(list_->currentIndex().row(), key->text());
      return true;
    }
  } else if (watched == editor_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int row = editRow_;
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        closeEditor(true);
        return true;
      case Qt::Key_Escape:
        closeEditor(false);
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down: {
        const int next = row + (key->key() == Qt::Key_Up ? -1 : 1);
        closeEditor(true);
        if (next >= 0 && next < model_->rowCount()) {
          editAllocation(next);
        } else {
          list_->setCurrentIndex(model_->index(row));
        }
        return true;
      }
      case Qt::Key_Tab:
      case Qt::Key_Backtab: {
        closeEditor(true);
        // From the list, as a Tab pressed on it: on past it, or back before it.
        QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(list_, &tab);
        return true;
      }
      default:
        break;
    }
  } else if (watched == editor_ && event->type() == QEvent::ShortcutOverride) {
    // Esc ends the edit, not the page.
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
  } else if (watched == editor_ && event->type() == QEvent::FocusOut) {
    closeEditor(true);
  }
  return QWidget::eventFilter(watched, event);
}

void PaymentFormScreen::autoAllocate() {
  const std::optional<Decimal> amount = parsedOrNone(amountEdit_->text());
  if (!amount || model_->rowCount() == 0) return;
  closeEditor(true);
  const AllocationMap spread = allocateOldestFirst(model_->items(), *amount);
  std::vector<QString> texts;
  texts.reserve(model_->items().size());
  for (const OpenItem& item : model_->items()) {
    const Decimal* share = spread.find(item.transactionId);
    texts.push_back(share != nullptr && *share > Decimal()
                        ? displayDigits(this, qs(share->toString()))
                        : QString());
  }
  model_->setAllocations(texts);
}

AllocationMap PaymentFormScreen::currentAllocations() const {
  AllocationMap map;
  const std::vector<OpenItem>& items = model_->items();
  for (std::size_t row = 0; row < items.size(); ++row) {
    const std::optional<Decimal> value = parsedOrNone(model_->allocation(static_cast<int>(row)));
    if (value && *value > Decimal()) map.set(items[row].transactionId, *value);
  }
  return map;
}

bool PaymentFormScreen::validate() {
  const AppLocalizations& l10n = l10nOf(this);
  const Validators validators(languageOf(this));
  bool failed = false;
  failed |= amount_->setError(
      amountValidator(l10n, {.latinDigits = DisplayPrefs::optionsOf(this).latinDigits})(
          amountEdit_->text().toStdString()));
  failed |= cash_->setError(validators.required(cashAccountId_.value_or("")));
  closeEditor(true);
  const std::vector<OpenItem>& items = model_->items();
  std::vector<QString> errors(items.size());
  for (std::size_t row = 0; row < items.size(); ++row) {
    const QString text = model_->allocation(static_cast<int>(row));
    if (text.trimmed().isEmpty()) continue;
    const std::optional<Decimal> value = parsedOrNone(text);
    if (!value || value->isNegative()) {
      errors[row] = textFor(this, texts::ledger::amountAboveZero);
    } else if (*value > items[row].outstanding) {
      errors[row] = textFor(this, pf::aboveOutstanding);
    }
  }
  model_->setErrors(errors);
  int firstWrong = -1;
  for (std::size_t row = 0; row < errors.size() && firstWrong < 0; ++row) {
    if (!errors[row].isEmpty()) firstWrong = static_cast<int>(row);
  }
  if (firstWrong >= 0) {
    failed = true;
    list_->setCurrentIndex(model_->index(firstWrong));
    list_->scrollTo(model_->index(firstWrong));
  }
  return !failed;
}

QCoro::Task<void> PaymentFormScreen::loadCorrected(std::string businessId,
                                                   std::string transactionId) {
  QPointer<PaymentFormScreen> self(this);
  QCoro::Task<std::optional<TransactionSummary>> loading =
      loadCorrectedEntry(this, date_, container_, businessId, transactionId);
  const std::optional<TransactionSummary> loaded = co_await std::move(loading);
  if (!self) co_return;
  self->correctionRead_ = true;
  if (!loaded) {
    // The failure is shown and the form works as a new payment. A save pressed meanwhile was
    // meant to replace the entry, not to stand beside it: it waits for a press now.
    self->heldSave_.drop();
    co_return;
  }
  const TransactionSummary& summary = *loaded;
  self->corrected_ = summary;
  // What the user typed or chose meanwhile stays; the rest is the entry's. Taking over the
  // amount does not apply it: the allocation fields stay as they are.
  if (!self->chosen_.date) self->date_->setDate(summary.date);
  fillUntyped(self->amountEdit_, displayDigits(self, qs(summary.amount.toString())));
  fillUntyped(qobject_cast<QLineEdit*>(self->description_->input()),
              qs(summary.description.value_or("")));
  fillUntyped(qobject_cast<QLineEdit*>(self->reference_->input()),
              qs(summary.reference.value_or("")));
  if (!self->chosen_.cashAccount) self->cashAccountId_ = summary.cashAccountId;
  self->refresh();
  self->heldSave_.answered();
}

bool PaymentFormScreen::reading() const {
  return !partyRead_ || !cashRead_ || !correctionRead_ || openItemsPending_;
}

QCoro::Task<void> PaymentFormScreen::save() {
  if (!business_ || busy_->busy() || heldSave_.hold()) co_return;
  if (allocationError_ != nullptr) allocationError_->setVisible(false);
  if (!validate()) co_return;
  const Decimal amount = parsedOrZero(amountEdit_->text());
  const AllocationMap allocations = currentAllocations();
  Decimal applied;
  for (const auto& [transactionId, share] : allocations) applied += share;
  if (applied > amount) {
    QLabel& error = allocationErrorLine();
    error.setText(textFor(this, pf::exceeds));
    error.setVisible(true);
    co_return;
  }
  QPointer<PaymentFormScreen> self(this);
  PaymentSave request;
  request.container = &container_;
  request.ledger = container_.read(ledgerRepositoryProvider);
  request.l10n = &l10nOf(this);
  request.businessId = business_->id;
  request.kind = kind_;
  request.corrected = corrected_;
  request.body.date = date_->date();
  request.body.amount = amount;
  request.body.cashAccountId = cashAccountId_.value_or("");
  request.body.partyId = id_;
  request.body.description = qobject_cast<QLineEdit*>(description_->input())->text().toStdString();
  request.body.reference = qobject_cast<QLineEdit*>(reference_->input())->text().toStdString();
  request.body.allocations = allocations;
  request.body.clientRequestId = clientRequestId();

  auto warning = std::make_shared<std::optional<std::string>>();
  QCoro::Task<bool> running =
      busy_->run([request, warning] { return recordPaymentAndFinish(request, warning); });
  const bool ok = co_await std::move(running);
  if (!ok || !self) co_return;
  finishSavedEntry(self, self->router_, routeOf(self->kind_) + QStringLiteral("/") + qs(self->id_),
                   *warning);
}

void PaymentFormScreen::retranslate() {
  applyHeading_->setText(textFor(this, pf::applyTo));
  oldest_->setText(textFor(this, pf::oldestFirst));
  if (noItems_ != nullptr) noItems_->setText(textFor(this, pf::noOpenItems));
  save_->setText(textFor(this, o::save));
  refresh();
  showOpenItems();
}

void PaymentFormScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    retranslate();
  }
  QWidget::changeEvent(event);
}

}  // namespace quenvar
