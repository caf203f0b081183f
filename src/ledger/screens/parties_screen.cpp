/*
 * Lists the customers or suppliers of the selected business, with a search field and an archived
 * switch above the rows. The container's selected business reaches showBusiness(), which picks the
 * waiting page or the list; follow() then points the AsyncView at partyListProvider for the
 * current business, kind, archived flag and search. The data come back through fill(), which
 * rebuilds the rows and keeps a copy in shown_ so that a change of language can redraw them.
 * Restoring an archived party runs as a detached coroutine that may outlive the screen and ends by
 * invalidating the ledger data.
 */
#include "ledger/screens/parties_screen.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "ledger/ledger_api.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/party_row.h"
#include "localization/texts/ledger_texts.h"
#include "platform/detached_task.h"
#include "ui/app_language.h"
#include "ui/line_icons.h"
#include "ui/page_frame.h"
#include "ui/quenvar_theme.h"
#include "ui/router.h"
#include "ui/show_message.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenvar {

QString routeOf(PartyKind kind) { return QStringLiteral("/") + qs(partyKindPath(kind)); }

PartiesScreen::PartiesScreen(StateContainer& container, Router& router, PartyKind kind,
                             QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      kind_(kind),
      word_(qs(partyKindPath(kind))) {
  stack_ = new QStackedLayout(this);
  // The order of adding sets the indexes showBusiness() uses: 0 is the waiting page, 1 is page_,
  // added further down.
  stack_->addWidget(waitingPage(this));

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(12);
  auto* filters = new QHBoxLayout;
  filters->setSpacing(8);
  searchField_ = new QLineEdit(body);
  searchField_->setObjectName(word_ + QStringLiteral(".search"));
  searchField_->setClearButtonEnabled(true);
  searchIcon_ = searchField_->addAction(QIcon(), QLineEdit::LeadingPosition);
  archivedChip_ = new QCheckBox(body);
  archivedChip_->setObjectName(word_ + QStringLiteral(".archived"));
  setStyleRole(archivedChip_, "role", QStringLiteral("switch"));
  filters->addWidget(searchField_, 1);
  filters->addWidget(archivedChip_);
  column->addLayout(filters);

  content_ = new QStackedWidget;
  empty_ = new QLabel(content_);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  setStyleRole(empty_, "tone", QStringLiteral("muted"));
  auto* scroll = new QScrollArea(content_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  rows_ = new QWidget;
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 96);  // room for the floating button
  rowsLayout_->setSpacing(8);
  scroll->setWidget(rows_);
  // Added first and second, so index 0 is the empty text and index 1 the scrolled rows; fill()
  // selects the rows by that index.
  content_->addWidget(empty_);
  content_->addWidget(scroll);
  // The second callback invalidates partyListProvider without arguments, so it is not limited to
  // the list with the current filters.
  view_ = new AsyncView<std::vector<Party>>(
      content_, [this](const std::vector<Party>& parties) { fill(parties); },
      [this] { container_.invalidate(partyListProvider); }, body);
  column->addWidget(view_, 1);

  fab_ = new QPushButton;
  fab_->setObjectName(word_ + QStringLiteral(".new"));
  connect(fab_, &QPushButton::clicked, this,
          [this] { router_.go(routeOf(kind_) + QStringLiteral("/new")); });
  page_ = new PageFrame(
      kind == PartyKind::customer ? texts::parties::customers : texts::parties::suppliers, body,
      {.floatingActionButton = fab_, .actions = {}, .router = nullptr});
  stack_->addWidget(page_);

  // Each edit follows at once, with no delay. Trimming makes "ali" and "ali " the same search.
  connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    search_ = text.trimmed();
    follow();
  });
  connect(archivedChip_, &QCheckBox::toggled, this, [this](bool on) {
    archived_ = on;
    follow();
  });
  retranslate();
  // Must stay last: with fireImmediately set, showBusiness() may run before listen() returns, and
  // it uses stack_, fab_ and view_.
  businessSubscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { showBusiness(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

PartiesScreen::~PartiesScreen() = default;

// The permission is built from the same path word as the route, so a path of "customers" asks for
// "customers.write". Without a business the answer is false and no permission is looked up.
bool PartiesScreen::canWrite() const {
  return business_ &&
         BusinessPermissions::can(*business_, (word_ + QStringLiteral(".write")).toStdString());
}

void PartiesScreen::showBusiness(const std::optional<BusinessSummary>& business) {
  // Compared before business_ is overwritten. New data of the same business, such as changed
  // permissions, then only update the button, while another business, or one coming after none,
  // follows a new list.
  const bool same = business_ && business && business_->id == business->id;
  business_ = business;
  stack_->setCurrentIndex(business_ ? 1 : 0);
  if (!business_) return;
  if (!same) follow();
  fab_->setVisible(canWrite() && !archived_);
}

// Called for a new business and for each change of a filter. Without a business it does nothing,
// but search_ and archived_ keep their values, so the list followed later already respects them.
// The new-party button is hidden among archived parties and from users who may not write.
void PartiesScreen::follow() {
  if (!business_) return;
  fab_->setVisible(canWrite() && !archived_);
  view_->follow(container_, partyListProvider({.archived = archived_,
                                               .businessId = business_->id,
                                               .kind = kind_,
                                               .search = search_.toStdString()}));
}

void PartiesScreen::fill(const std::vector<Party>& parties) {
  // Kept for retranslate(), which passes shown_ itself back in. In that case `parties` is this
  // very member, so shown_ must not be cleared or changed before the loop below ends.
  shown_ = parties;
  clearRows(rowsLayout_);
  if (parties.empty()) {
    empty_->setText(textFor(this, archived_                     ? texts::parties::nothingArchived
                                  : kind_ == PartyKind::customer ? texts::parties::noCustomers
                                                                 : texts::parties::noSuppliers));
    content_->setCurrentWidget(empty_);
    return;
  }
  const bool writer = canWrite();
  for (const Party& party : parties) {
    const QString name = qs(party.name);
    QWidget* trailing = nullptr;
    // Active parties show their balance and its wording; archived ones get a Restore button, but
    // only for a writer. Otherwise trailing stays null and PartyRow adds nothing.
    if (!archived_) {
      trailing = new QWidget;
      auto* column = new QVBoxLayout(trailing);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      column->addWidget(new MoneyText(party.balance, party.currencyCode,
                                      {.color = balanceColor(this, party.balance)}),
                        0, Qt::AlignTrailing);
      auto* word = new QLabel(qs(balanceLabel(l10nOf(this), kind_, party.balance)));
      setStyleRole(word, "textStyle", QStringLiteral("bodySmall"));
      column->addWidget(word, 0, Qt::AlignTrailing);
    } else if (writer) {
      auto* button = new QPushButton(textFor(this, texts::parties::restore));
      button->setObjectName(QStringLiteral("party.restore.") + name);
      setStyleRole(button, "variant", QStringLiteral("text"));
      button->setIcon(lineIcon(LineGlyph::unarchive, themeOf(this).scheme.primary));
      // The party is captured by value because the rows, and the vector behind them, can be
      // replaced before the click.
      connect(button, &QPushButton::clicked, this, [this, party] {
        startDetached(ledgerLog(), "restore in parties screen", restore(party));
      });
      trailing = button;
    }
    auto* row = new PartyRow(party, QStringLiteral("party.") + name, trailing, rows_);
    const QString target = routeOf(kind_) + QStringLiteral("/") + qs(party.id);
    connect(row, &PartyRow::tapped, this, [this, target] { router_.go(target); });
    rowsLayout_->addWidget(row);
  }
  // Takes up the spare height, so that a few rows stay at the top at their own size instead of
  // being spread out.
  rowsLayout_->addStretch(1);
  content_->setCurrentIndex(1);
}

// The screen can be destroyed while the request runs. So the container, business id and kind are
// copied out before the co_await, the party is a by-value parameter living in the coroutine, and
// after it the screen is reached only through the QPointer.
QCoro::Task<void> PartiesScreen::restore(Party party) {
  QPointer<PartiesScreen> self(this);
  StateContainer* container = &container_;
  // Fixed before waiting: if another business is selected meanwhile, the invalidation below still
  // concerns the one the party belongs to.
  const std::string businessId = business_ ? business_->id : std::string();
  const PartyKind kind = kind_;
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  try {
    QCoro::Task<void> restoring = ledger->restoreParty(businessId, kind, party.id);
    co_await std::move(restoring);
  } catch (const std::exception& error) {
    if (self) showMessage(self, qs(describeError(l10nOf(self), error)), true);
    co_return;
  }
  // Runs even when the screen is gone, since other readers of the ledger need the change too. A
  // failed restore returns earlier and invalidates nothing.
  invalidateLedger(*container, businessId);
  if (self) showMessage(self, textFor(self, texts::parties::restored));
}

void PartiesScreen::retranslate() {
  searchField_->setPlaceholderText(textFor(this, texts::parties::searchHint));
  searchIcon_->setIcon(lineIcon(LineGlyph::search, themeOf(this).scheme.onSurfaceVariant));
  archivedChip_->setText(textFor(this, texts::parties::archived));
  fab_->setText(textFor(this, kind_ == PartyKind::customer ? texts::parties::newCustomer
                                                           : texts::parties::newSupplier));
  fab_->setIcon(lineIcon(LineGlyph::personAdd, themeOf(this).scheme.onPrimary));
  // Row texts are made in fill(), so they need rebuilding as well. While progress is shown, shown_
  // may still hold the rows of the previous filter, so the rows wait for the new data.
  if (business_ && view_->shown() != AsyncViewFrame::Shown::progress) fill(shown_);
}

void PartiesScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    retranslate();
  }
  QWidget::changeEvent(event);
}

}  // namespace quenvar
