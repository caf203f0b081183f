#include "ledger/screens/parties/parties_screen.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "ledger/ledger_api.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_row.h"
#include "localization/texts/ledger_texts.h"
#include "platform/detached_task.h"
#include "ui/forms/show_message.h"
#include "ui/lists/held_pages.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenvar {

namespace {

// The rows of a page the list's reader cuts from the list read (at most kPartyListPageSize).
constexpr int kPartyRowsPage = 50;
// Under the last row: the floating button's height and its margins, or a margin alone.
constexpr int kFabRoom = 96;
constexpr int kEndRoom = 16;

}  // namespace

QString routeOf(PartyKind kind) { return QStringLiteral("/") + qs(partyKindPath(kind)); }

PartiesScreen::PartiesScreen(StateContainer& container, Router& router, PartyKind kind,
                             QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      kind_(kind),
      word_(qs(partyKindPath(kind))) {
  keepOwnLook(this);  // a plain box (own_look.h), as are the body, the view and its stack below
  stack_ = new QStackedLayout(this);
  stack_->addWidget(waitingPage(this));

  fab_ = new QPushButton;
  fab_->setObjectName(word_ + QStringLiteral(".new"));
  connect(fab_, &QPushButton::clicked, this,
          [this] { router_.go(routeOf(kind_) + QStringLiteral("/new")); });
  // The frame is made first, inside the screen (which the router makes inside the window), and
  // the filters and the list inside the frame's body: each widget takes the style once, as it
  // joins, rather than again with the whole body when a body made apart is put into the frame.
  page_ = new PageFrame(
      kind == PartyKind::customer ? texts::parties::customers : texts::parties::suppliers, nullptr,
      {.floatingActionButton = fab_, .actions = {}, .router = nullptr}, this);
  stack_->addWidget(page_);
  QWidget* body = page_->body();
  keepOwnLook(body);
  auto* column = new QVBoxLayout(body);
  // The list keeps its own side and top padding (PagedListView), under the filters' row.
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(0);
  auto* filters = new QHBoxLayout;
  filters->setContentsMargins(16, 0, 16, 0);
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

  // The view holds the list's stack before the stack gets its pages, which then join a tree
  // that has the style already.
  content_ = new QStackedWidget(body);
  view_ = new AsyncView<std::vector<Party>>(
      content_, [this](const std::vector<Party>& parties) { fill(parties); },
      [this] { container_.invalidate(partyListProvider); }, body);
  keepOwnLook(content_);
  keepOwnLook(view_);
  empty_ = new QLabel(content_);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->setContentsMargins(16, 0, 16, 0);
  setStyleRole(empty_, "tone", QStringLiteral("muted"));
  rows_ = new PagedListModel(kPartyRowsPage, this);
  rows_->setPresenter([this](const QVariant& record) {
    return partyPaintedRow(this, record.value<Party>(), kind_, rowEnd_);
  });
  // Made in its stack: put there later, its scroll bars would be measured again by the sheet.
  list_ = new PagedListView(new RowDelegate({}), content_);
  list_->setObjectName(word_ + QStringLiteral(".list"));
  list_->setModel(rows_);
  list_->setBottomRoom(kFabRoom);
  connect(list_, &PagedListView::rowActivated, this, [this](const QModelIndex& index) {
    if (const std::optional<Party> party = partyAt(index)) {
      // Over the list, which back shows again as it was, its row focused.
      router_.push(routeOf(kind_) + QStringLiteral("/") + qs(party->id));
    }
  });
  connect(list_, &PagedListView::actionRequested, this, [this](const QModelIndex& index) {
    if (const std::optional<Party> party = partyAt(index)) {
      startDetached(ledgerLog(), "restore in parties screen", restore(*party));
    }
  });
  connect(list_, &PagedListView::menuRequested, this, &PartiesScreen::openMenu);
  content_->addWidget(empty_);
  content_->addWidget(list_);
  column->addWidget(view_, 1);

  connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    search_ = text.trimmed();
    follow();
  });
  connect(archivedChip_, &QCheckBox::toggled, this, [this](bool on) {
    archived_ = on;
    follow();
  });
  retranslate();
  businessSubscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { showBusiness(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

PartiesScreen::~PartiesScreen() = default;

bool PartiesScreen::canWrite() const {
  return business_ &&
         BusinessPermissions::can(*business_, (word_ + QStringLiteral(".write")).toStdString());
}

void PartiesScreen::showBusiness(const std::optional<BusinessSummary>& business) {
  const bool same = business_ && business && business_->id == business->id;
  business_ = business;
  stack_->setCurrentIndex(business_ ? 1 : 0);
  if (!business_) return;
  if (!same) follow();
  keepFabRoom();
  // Permissions may have changed: the rows shown (those of the view's filter) follow them.
  if (view_->shown() == AsyncViewFrame::Shown::content && rowEnd_ != rowEnd()) {
    rowEnd_ = rowEnd();
    rows_->refreshPresentation();
  }
}

PartyRowEnd PartiesScreen::rowEnd() const {
  if (!archived_) return PartyRowEnd::balance;
  return canWrite() ? PartyRowEnd::restore : PartyRowEnd::none;
}

void PartiesScreen::keepFabRoom() {
  fab_->setVisible(business_ && canWrite() && !archived_);
  list_->setBottomRoom(fab_->isVisibleTo(page_) ? kFabRoom : kEndRoom);
}

void PartiesScreen::follow() {
  if (!business_) return;
  keepFabRoom();
  view_->follow(container_, partyListProvider({.archived = archived_,
                                               .businessId = business_->id,
                                               .kind = kind_,
                                               .search = search_.toStdString()}));
}

void PartiesScreen::fill(const std::vector<Party>& parties) {
  shownNone_ = parties.empty();
  if (parties.empty()) {
    rows_->clear();
    empty_->setText(textFor(this, archived_                     ? texts::parties::nothingArchived
                                  : kind_ == PartyKind::customer ? texts::parties::noCustomers
                                                                 : texts::parties::noSuppliers));
    content_->setCurrentWidget(empty_);
    return;
  }
  rowEnd_ = rowEnd();
  reloadHeld(*rows_, parties);
  content_->setCurrentWidget(list_);
}

std::optional<Party> PartiesScreen::partyAt(const QModelIndex& index) const {
  const QVariant record = index.data(PagedListModel::RecordRole);
  if (!record.isValid()) return std::nullopt;
  return record.value<Party>();
}

void PartiesScreen::openMenu(const QModelIndex& index, const QPoint& at) {
  const std::optional<Party> party = partyAt(index);
  // Only an archived party's row has a menu: its Restore, for a writer.
  if (!party || !archived_ || !canWrite()) return;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* restoring =
      menu->addAction(lineIcon(LineGlyph::unarchive, themeOf(this).scheme.onSurface),
                      textFor(this, texts::parties::restore));
  restoring->setObjectName(QStringLiteral("party.restore.") + qs(party->name));
  connect(restoring, &QAction::triggered, this, [this, party = *party] {
    startDetached(ledgerLog(), "restore in parties screen", restore(party));
  });
  menu->popup(at);
}

QCoro::Task<void> PartiesScreen::restore(Party party) {
  QPointer<PartiesScreen> self(this);
  StateContainer* container = &container_;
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
  if (business_ && view_->shown() != AsyncViewFrame::Shown::progress) {
    if (shownNone_) fill({});
    list_->presentAgain();
  }
}

void PartiesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Another digit preference draws the balances again.
  if (!subscribed_ && DisplayPrefs::of(this) != nullptr) {
    subscribed_ = true;
    DisplayPrefs::subscribe(this, [this] { retranslate(); });
  }
  keepFabRoom();
}

void PartiesScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange ||
      event->type() == QEvent::PaletteChange) {
    retranslate();
  }
  QWidget::changeEvent(event);
}

}  // namespace quenvar
