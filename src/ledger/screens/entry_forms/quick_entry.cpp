/*
 * Turns a business's rights into a set of quick actions and carries the user from a tap to the
 * matching page. entriesFor is the one source of the actions: the sheet draws its tiles from it
 * and quickEntryKeys lists its keys. showQuickEntry is a coroutine that waits for the sheet, then
 * for pickParty if the action needs a party, and only then navigates. The window, the router or
 * the dialog may go during each wait, so they are held in guards and checked again afterwards.
 * Inside the picker, numbered loads decide which answer may be shown, and Enter can be remembered
 * until that answer comes.
 */
#include "ledger/screens/entry_forms/quick_entry.h"

#include "accounts/account_providers.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "ledger/ledger_api.h"
#include "ledger/party_ranking.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/parties_screen.h"
#include "ledger/screens/parties/party_row.h"
#include "localization/texts/ledger_texts.h"
#include "localization/texts/localization_texts.h"
#include "platform/detached_task.h"
#include "ui/forms/keyboard_order.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace quenvar {

namespace {

namespace q = texts::quickEntry;

// One tile of the sheet. Either path is set and pick is empty, or pick and action are set and path
// stays empty; showQuickEntry tells the two apart by pick alone.
struct QuickEntry {
  const char* key;
  const Text* label;
  LineGlyph glyph;
  // The fixed path, or the party kind to pick and the action word after its id.
  QString path;
  std::optional<PartyKind> pick;
  QString action;
};

// Builds the list in display order, since both the grid and quickEntryKeys follow the order of the
// push_backs. A business with just "payments.write" and "customers.read" gets the single entry
// "quick.received": selling is false, and paying a supplier also needs "suppliers.read".
std::vector<QuickEntry> entriesFor(const BusinessSummary& business) {
  const auto can = [&](const char* code) { return BusinessPermissions::can(business, code); };
  const bool selling = can("transactions.write") && can("transactions.post");
  const bool paying = can("payments.write");
  const bool customers = can("customers.read");
  const bool suppliers = can("suppliers.read");
  using G = LineGlyph;
  std::vector<QuickEntry> entries;
  if (selling) {
    entries.push_back({"quick.invoice",
                       &q::newInvoice,
                       G::pointOfSale,
                       QStringLiteral("/transactions/invoice"),
                       std::nullopt,
                       {}});
  }
  if (selling && customers) {
    entries.push_back({"quick.sale",
                       &q::customerTransaction,
                       G::receipt,
                       {},
                       PartyKind::customer,
                       QStringLiteral("sale")});
  }
  if (paying && customers) {
    entries.push_back({"quick.received",
                       &q::receivePayment,
                       G::payments,
                       {},
                       PartyKind::customer,
                       QStringLiteral("payment")});
  }
  if (selling) {
    entries.push_back({"quick.expense",
                       &texts::ledgerTypes::expense,
                       G::arrowNorthEast,
                       QStringLiteral("/transactions/new/expense"),
                       std::nullopt,
                       {}});
    entries.push_back({"quick.income",
                       &texts::ledgerTypes::income,
                       G::arrowSouthWest,
                       QStringLiteral("/transactions/new/income"),
                       std::nullopt,
                       {}});
  }
  if (selling && suppliers) {
    entries.push_back({"quick.purchase",
                       &q::purchaseOnCredit,
                       G::cart,
                       {},
                       PartyKind::supplier,
                       QStringLiteral("purchase")});
  }
  if (paying && suppliers) {
    entries.push_back({"quick.paid",
                       &q::paySupplier,
                       G::outbox,
                       {},
                       PartyKind::supplier,
                       QStringLiteral("payment")});
  }
  return entries;
}

// Opens `dialog` as a window-modal dialog of the context's window and awaits its end.
QCoro::Task<std::optional<int>> runDialog(QDialog* dialog) {
  // Closing must not delete the dialog, because the caller still reads its result and its fields
  // after the wait. Whoever calls this deletes the dialog.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  // open() returns at once, so the event loop keeps running while the coroutine is suspended
  // below.
  dialog->open();
  co_return co_await dialogResult(dialog);
}

}  // namespace

// Reads the same list as the sheet, so the keys and the tiles cannot drift apart.
std::vector<QString> quickEntryKeys(const BusinessSummary& business) {
  std::vector<QString> keys;
  for (const QuickEntry& entry : entriesFor(business)) keys.push_back(QString::fromLatin1(entry.key));
  return keys;
}

// ---- the button --------------------------------------------------------------------------------

QuickEntryButton::QuickEntryButton(StateContainer& container, Router& router, QWidget* parent)
    : QPushButton(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("quick.open"));
  setIconSize(QSize(40, 40));
  setMinimumSize(72, 72);
  setIcon(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary, 40));
  setToolTip(textFor(this, q::newEntry));
  setAccessibleName(toolTip());
  connect(this, &QPushButton::clicked, this, [this] {
    if (!business_) return;
    // The business is passed by value, so selecting another one while the sheet is open does not
    // change the entries on offer or the business whose parties are picked.
    startDetached(ledgerLog(), "showQuickEntry in quick entry",
                  showQuickEntry(this, container_, router_, *business_));
  });
  // fireImmediately delivers the current business during construction, which gives the button its
  // first visibility; later selections come through the same callback.
  subscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { showBusiness(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void QuickEntryButton::showBusiness(const std::optional<BusinessSummary>& business) {
  business_ = business;
  setVisible(business_ && (BusinessPermissions::can(*business_, "transactions.write") ||
                           BusinessPermissions::can(*business_, "payments.write")));
}

// The tooltip and the accessible name are plain strings made once, so they have to be fetched
// again when the language changes. The base class still gets the event for its own handling.
void QuickEntryButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    setToolTip(textFor(this, q::newEntry));
    setAccessibleName(toolTip());
  }
  QPushButton::changeEvent(event);
}

// ---- the sheet ---------------------------------------------------------------------------------

QCoro::Task<void> showQuickEntry(QWidget* context, StateContainer& container, Router& router,
                                 BusinessSummary business) {
  // The parameters are a reference and a raw pointer, and either object may be destroyed while
  // this coroutine is suspended. The guards turn null in that case and are tested after each wait.
  QPointer<Router> routerGuard(&router);
  QPointer<QWidget> contextGuard(context);
  // Lives in the coroutine's frame until the end and is never changed after this, so the addresses
  // of its elements that the tiles hand to picked stay valid across the waits.
  const std::vector<QuickEntry> entries = entriesFor(business);
  // The window owns the sheet: it may go (the window closing) while the sheet is open.
  QPointer<QDialog> dialog = new QDialog(context->window());
  adoptWindowContext(dialog, context);
  dialog->setObjectName(QStringLiteral("quickEntry.sheet"));
  dialog->setWindowTitle(textFor(context, q::newEntry));
  auto* grid = new QGridLayout(dialog);
  grid->setContentsMargins(16, 24, 16, 16);
  grid->setSpacing(8);
  const QuickEntry* picked = nullptr;
  const QColor primary = themeOf(context).scheme.primary;
  std::vector<QToolButton*> tiles;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const QuickEntry& entry = entries[i];
    auto* tile = new QToolButton(dialog);
    tile->setObjectName(QString::fromLatin1(entry.key));
    tile->setProperty("role", QStringLiteral("card"));
    tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tile->setIcon(lineIcon(entry.glyph, primary, 32));
    tile->setIconSize(QSize(32, 32));
    tile->setText(textFor(context, *entry.label));
    tiles.push_back(tile);
    // Captures picked by reference, which works because the coroutine's frame outlasts the wait
    // for the dialog. picked is set before accept, so it is already there when the wait ends; it
    // stays null when the sheet is dismissed.
    QObject::connect(tile, &QToolButton::clicked, dialog, [&picked, &entry, d = dialog.data()] {
      picked = &entry;
      d->accept();
    });
    // Fills row by row: with all seven entries, index 6 lands in row 2, column 0.
    grid->addWidget(tile, static_cast<int>(i / 3), static_cast<int>(i % 3));
  }
  // Every tile as wide as the widest label needs ("Customer transaction", a longer Pashto one,
  // a larger text size), at least 1.1 times as wide as high, three to a row within the window.
  constexpr int kTileHeight = 120;
  int tileWidth = kTileHeight * 11 / 10;
  for (QToolButton* tile : tiles) tileWidth = std::max(tileWidth, tile->sizeHint().width() + 16);
  const QMargins margins = grid->contentsMargins();
  // The width left for one tile after both margins and the two gaps. A window 480 wide gives (480
  // - 16 - 16 - 16) / 3 = 144, which caps wider tiles. A window 400 wide gives 117, not above the
  // tile height of 120, so no cap applies and the tiles keep at least their starting width of 132.
  const int room = (context->window()->width() - margins.left() - margins.right() -
                    2 * grid->horizontalSpacing()) / 3;
  if (room > kTileHeight) tileWidth = std::min(tileWidth, room);
  for (QToolButton* tile : tiles) tile->setFixedSize(tileWidth, kTileHeight);
  co_await runDialog(dialog);
  if (!dialog) co_return;
  // Closing only hid the sheet, and its parent window may live on for long, so it is released
  // here. deleteLater waits for the event loop, which lets any handler of the dialog still on the
  // stack finish.
  dialog->deleteLater();
  if (picked == nullptr || !routerGuard) co_return;
  QString path = picked->path;
  if (picked->pick) {
    // The picker needs a window to belong to, so the flow ends if the context went while the sheet
    // was open. A fixed path needs only the router.
    if (!contextGuard) co_return;
    auto picking = pickParty(contextGuard, container, *routerGuard, business, *picked->pick);
    const std::optional<Party> party = co_await std::move(picking);
    if (!party || !routerGuard) co_return;
    // A sale for a customer with the id "c1" becomes "/customers/c1/sale".
    path = routeOf(*picked->pick) + QStringLiteral("/") + qs(party->id) + QStringLiteral("/") +
           picked->action;
  }
  routerGuard->go(path);
}

// ---- the picker --------------------------------------------------------------------------------

PartyPickerDialog::PartyPickerDialog(StateContainer& container, BusinessSummary business,
                                     PartyKind kind, QWidget* parent)
    : QDialog(parent),
      container_(container),
      business_(std::move(business)),
      kind_(kind),
      search_(new QLineEdit(this)),
      debounce_(new QTimer(this)),
      results_(new QStackedWidget(this)),
      message_(new QLabel(this)),
      rows_(new QWidget),
      rowsLayout_(new QVBoxLayout(rows_)) {
  const bool customer = kind_ == PartyKind::customer;
  setObjectName(QStringLiteral("picker"));
  setWindowTitle(textFor(parent, customer ? q::chooseCustomer : q::chooseSupplier));
  resize(420, 440);
  auto* column = new QVBoxLayout(this);
  auto* title = new QLabel(windowTitle(), this);
  setStyleRole(title, "textStyle", QStringLiteral("titleLarge"));
  column->addWidget(title);
  search_->setObjectName(QStringLiteral("picker.search"));
  search_->setPlaceholderText(textFor(parent, texts::parties::searchHint));
  search_->addAction(lineIcon(LineGlyph::search, themeOf(parent).scheme.onSurfaceVariant),
                     QLineEdit::LeadingPosition);
  column->addWidget(search_);

  QWidget* spinnerPage = waitingPage();
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from the search to the rows themselves
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(4);
  // The scroll area takes ownership of rows_, which was created without a parent.
  scroll->setWidget(rows_);
  // The order of these pages is fixed by the code below: load selects index 0 for the spinner and
  // showParties index 2 for the rows.
  results_->addWidget(spinnerPage);
  results_->addWidget(message_);
  results_->addWidget(scroll);
  column->addWidget(results_, 1);

  auto* buttons = new QHBoxLayout;
  auto* newParty = new QPushButton(
      lineIcon(LineGlyph::personAdd, themeOf(parent).scheme.primary),
      textFor(parent, customer ? texts::parties::newCustomer : texts::parties::newSupplier), this);
  newParty->setObjectName(QStringLiteral("picker.new"));
  setStyleRole(newParty, "variant", QStringLiteral("text"));
  // In a QDialog, Enter presses an auto-default button. Without this, and the same on Cancel,
  // Enter in the search field could open a new party or close the picker instead of choosing the
  // first row.
  newParty->setAutoDefault(false);
  auto* cancel = new QPushButton(textFor(parent, texts::common::cancel), this);
  cancel->setObjectName(QStringLiteral("picker.cancel"));
  setStyleRole(cancel, "variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  buttons->addWidget(newParty);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  column->addLayout(buttons);
  connect(newParty, &QPushButton::clicked, this, [this] {
    // Set before reject, which ends the wait in pickParty. It is the only thing that tells this
    // button apart from Cancel, as both reject the dialog.
    wantsNew_ = true;
    reject();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  debounce_->setObjectName(QStringLiteral("picker.debounce"));
  debounce_->setSingleShot(true);
  debounce_->setInterval(kDebounceMs);
  // textEdited reports the user's edits but not setText. The empty qOverload picks the start()
  // that takes no interval and so uses the one set above.
  connect(search_, &QLineEdit::textEdited, debounce_, qOverload<>(&QTimer::start));
  connect(debounce_, &QTimer::timeout, this, [this] {
    startDetached(ledgerLog(), "load in quick entry", load(search_->text().trimmed()));
  });
  arrows_ = new ArrowRows(search_, this);
  arrows_->setOnEnter([this] { chooseFirst(); });
  search_->setFocus();
  startDetached(ledgerLog(), "load in quick entry", load(QString()));
}

// The timer is a child and outlives this destructor's body, so it is stopped before the members
// its handler uses are gone. A load still waiting notices the closing through its own guard.
PartyPickerDialog::~PartyPickerDialog() { debounce_->stop(); }

// Fetches the parties for one search text and shows them if no newer load has started meanwhile.
// Everything needed after the first wait is a local copy, because the dialog may be deleted while
// the request runs; members are reached again only through self, once it has been checked.
QCoro::Task<void> PartyPickerDialog::load(QString search) {
  QPointer<PartyPickerDialog> self(this);
  // Numbers this load. If the opening load is 1 and typing starts load 2, a late answer to 1 finds
  // latest_ at 2 and is dropped, whichever order the answers come in.
  const std::uint64_t mine = ++latest_;
  askedFor_ = search;
  ++loadsStarted_;
  // The spinner shows only until the first answer, good or failed; after that the previous result
  // stays in view during a load.
  if (!loadedOnce_) results_->setCurrentIndex(0);
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  const std::string businessId = business_.id;
  const PartyKind kind = kind_;
  std::vector<Party> parties;
  std::exception_ptr failure;
  try {
    PartyListFilter filter;
    filter.search = search.toStdString();
    QCoro::Task<Paged<Party>> listing = ledger->parties(businessId, kind, 200, std::move(filter));
    parties = (co_await std::move(listing)).items;
    // Only the unfiltered list is ranked by use, at the cost of a second request. If that request
    // fails, the whole load counts as failed and the parties already received are not shown.
    if (search.isEmpty()) {
      TransactionsQueryArgs recent;
      recent.pageSize = kRecentTransactionsForRanking;
      QCoro::Task<Paged<TransactionSummary>> newest = ledger->transactions(businessId, recent);
      parties = rankByRecentUse(parties, (co_await std::move(newest)).items, kind);
    }
  } catch (...) {
    // Kept rather than shown at once, so that the failure of an outdated load is dropped by the
    // same check as an outdated result.
    failure = std::current_exception();
  }
  if (!self || mine != self->latest_) co_return;  // closed, or a newer load runs
  self->loadedOnce_ = true;
  self->answered_ = mine;
  self->shownFor_ = search;
  // Takes the remembered Enter and clears it, so it counts for one answer only, a failed one
  // included. Outdated loads have returned above and leave it in place.
  const bool choose = std::exchange(self->chooseWhenAnswered_, false);
  if (failure) {
    self->showError(failure);
    co_return;
  }
  self->showParties(parties);
  if (choose && !parties.empty()) {
    self->chosen_ = parties.front();
    self->accept();
  }
}

// Handles Enter in the search field without ever choosing from a list that belongs to other text.
// If "ali" is typed and Enter follows within the 250 ms, the rows still show the earlier search;
// the timer is stopped, "ali" is loaded at once and its first party is chosen when the answer
// arrives. If that load is already running, only the wish is noted. Otherwise the first row shown
// is taken.
void PartyPickerDialog::chooseFirst() {
  const QString typed = search_->text().trimmed();
  if (debounce_->isActive() || typed != askedFor_) {
    debounce_->stop();
    chooseWhenAnswered_ = true;
    startDetached(ledgerLog(), "load in quick entry", load(typed));
    return;
  }
  if (answered_ != latest_ || shownFor_ != typed) {
    chooseWhenAnswered_ = true;  // the load of this text is still running
    return;
  }
  // Empty after a search without matches and after a failed load; Enter then leaves the picker
  // open.
  if (shown_.empty()) return;
  chosen_ = shown_.front();
  accept();
}

void PartyPickerDialog::showError(const std::exception_ptr& error) {
  // With shown_ and the arrow rows emptied, neither Enter nor the arrow keys can reach parties
  // from the result before the failure.
  shown_.clear();
  arrows_->setRows({});
  message_->setText(qs(describeError(l10nOf(this), error)));
  results_->setCurrentWidget(message_);
}

void PartyPickerDialog::showParties(const std::vector<Party>& parties) {
  clearRows(rowsLayout_);
  shown_ = parties;
  arrows_->setRows({});
  if (parties.empty()) {
    message_->setText(textFor(this, q::nothingFound));
    results_->setCurrentWidget(message_);
    return;
  }
  QList<QWidget*> rows;
  for (const Party& party : parties) {
    MoneyText* balance = nullptr;
    // A zero balance leaves the pointer null, and the row is made without an amount.
    if (!party.balance.isZero()) {
      balance = new MoneyText(party.balance, party.currencyCode,
                              {.color = balanceColor(this, party.balance)});
    }
    auto* row = new PartyRow(party, QStringLiteral("picker.") + qs(party.id), balance, rows_);
    // Copies the party into the handler, since the list passed in belongs to the load and is gone
    // by the time a row is tapped.
    connect(row, &PartyRow::tapped, this, [this, party] {
      chosen_ = party;
      accept();
    });
    rowsLayout_->addWidget(row);
    rows.push_back(row);
  }
  // Takes up the spare height, so a few rows stay together at the top.
  rowsLayout_->addStretch(1);
  arrows_->setRows(rows);
  results_->setCurrentIndex(2);
}

QCoro::Task<std::optional<Party>> pickParty(QWidget* context, StateContainer& container,
                                            Router& router, BusinessSummary business,
                                            PartyKind kind) {
  QPointer<Router> routerGuard(&router);
  auto* dialog = new PartyPickerDialog(container, std::move(business), kind, context->window());
  adoptWindowContext(dialog, context);
  QPointer<PartyPickerDialog> guard(dialog);
  co_await runDialog(dialog);
  if (!guard) co_return std::nullopt;
  // Copied out before the dialog is released. The copy is empty unless a row was tapped or Enter
  // chose a party.
  const std::optional<Party> chosen = guard->chosen();
  const bool wantsNew = guard->wantsNewParty();
  guard->deleteLater();
  // The new-party page is opened from here, while the caller receives no party and so ends its own
  // flow.
  if (wantsNew && routerGuard) routerGuard->go(routeOf(kind) + QStringLiteral("/new"));
  co_return chosen;
}

}  // namespace quenvar
