/*
 * Builds the business list once in the constructor and then keeps it current from provider
 * callbacks. A loaded list arrives through the AsyncView, which stores the cache flag and rebuilds
 * the rows; changes of the visible or hidden businesses rebuild them too, while a session change
 * only swaps the account buttons. The rows are thrown away and made anew each time, reading their
 * data from the container rather than from members. User actions that have to wait run as
 * coroutines started with startAction, and the screen may be gone before they resume.
 */
#include "businesses/screens/business_selection_screen.h"

#include "accounts/account_providers.h"
#include "authentication/screens/language_menu.h"
#include "businesses/business_repository.h"
#include "businesses/screens/business_tile.h"
#include "businesses/screens/hidden_businesses.h"
#include "core/log_categories.h"
#include "localization/texts/businesses_texts.h"
#include "services/shared_providers.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenvar {

namespace {
constexpr int kListWidth = 720;
// Room below the list, so the floating button covers nothing.
constexpr int kFabRoom = 96;

// Empties a layout item by item. takeAt() hands over the layout item, which is deleted at once,
// but the widget goes through deleteLater(): a rebuild can be set off by a signal of a button in
// one of these rows, and that button must outlive its own signal.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
}
}  // namespace

BusinessSelectionScreen::BusinessSelectionScreen(StateContainer& container, Router& router,
                                                 QWidget* parent)
    : QWidget(parent), container_(container), router_(&router) {
  setObjectName(QStringLiteral("businesses"));

  signIn_ = new QPushButton;
  signIn_->setObjectName(QStringLiteral("businesses.signIn"));
  signIn_->setProperty("variant", QStringLiteral("text"));
  signIn_->setAutoDefault(false);
  bindText(signIn_, texts::businesses::signIn);
  bindLineIcon(signIn_, LineGlyph::login,
               [](const QuenvarTheme& theme) { return theme.scheme.primary; });
  connect(signIn_, &QPushButton::clicked, this, &BusinessSelectionScreen::signIn);
  signOut_ = new QToolButton;
  signOut_->setObjectName(QStringLiteral("businesses.signOut"));
  bindToolTip(signOut_, texts::businesses::signOut);
  bindLineIcon(signOut_, LineGlyph::logout,
               [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 24);
  connect(signOut_, &QToolButton::clicked, this, [this] {
    startAction(this, appLog(), "signOut in business selection screen", signOut());
  });
  auto* gap = new QWidget;
  gap->setFixedWidth(8);

  auto* create = new QPushButton;
  create->setObjectName(QStringLiteral("business.create"));
  create->setAutoDefault(false);
  bindText(create, texts::businesses::create);
  bindLineIcon(create, LineGlyph::addBusiness,
               [](const QuenvarTheme& theme) { return theme.scheme.onPrimary; });
  connect(create, &QPushButton::clicked, this, [this] {
    // router_ is a QPointer, so the test turns the click into a no-op once the router is gone.
    if (router_) router_->go(QStringLiteral("/businesses/new"));
  });

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  rows_ = new QWidget(content);
  auto* rows = new QVBoxLayout(rows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  column->addWidget(rows_);
  // kFabRoom becomes the bottom padding of the scrolled body, so the last row can be scrolled
  // clear of the floating button.
  QScrollArea* list = topAlignedList(content, kListWidth, kFabRoom);

  StateContainer* c = &container_;
  auto* view = new AsyncView<BusinessList>(
      list,
      [this](const BusinessList& value) {
        // Stored before refreshRows() runs, because that method decides from this flag whether to
        // put the offline banner on top.
        fromCache_ = value.fromCache;
        refreshRows();
      },
      [c] { c->invalidate(businessListProvider); });

  PageFrame::Options options;
  // Both account buttons are placed in the bar; refreshAccount() shows exactly one of them. The
  // gap widget comes last and keeps 8 pixels free after them.
  options.actions = {new LanguageMenu(container_), signIn_, signOut_, gap};
  options.floatingActionButton = create;
  page_ = new PageFrame(texts::businesses::selectTitle, view, options, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);

  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  // With this context F5 works while the focus is on the screen or on a widget inside it, and does
  // nothing when the focus is elsewhere in the window.
  refresh->setContext(Qt::WidgetWithChildrenShortcut);
  connect(refresh, &QShortcut::activated, this, [c] { c->invalidate(businessListProvider); });

  // The callbacks of the view and of the listeners use rows_, signIn_ and signOut_, so following
  // starts only after these widgets exist.
  view->follow(container_, businessListProvider);
  subscriptions_.push_back(container_.listen(
      visibleBusinessesProvider, [this](const std::vector<BusinessSummary>&) { refreshRows(); }));
  subscriptions_.push_back(container_.listen(
      hiddenBusinessesProvider, [this](const std::vector<BusinessSummary>&) { refreshRows(); }));
  subscriptions_.push_back(container_.listen(
      sessionProvider, [this](const AsyncValue<std::optional<Session>>&) { refreshAccount(); }));
  // The session listener above does not ask for an immediate call, so the first state of the two
  // buttons is set by hand.
  refreshAccount();
}

void BusinessSelectionScreen::refreshAccount() {
  const bool in = isSignedIn(container_);
  signIn_->setVisible(!in);
  signOut_->setVisible(in);
}

// Rebuilds the whole column from top to bottom: offline banner, empty notice or business cards,
// then the button for the hidden ones. The parts are decided independently, so a cached list with
// nothing visible and two hidden businesses shows the banner, the empty notice and the button
// together.
void BusinessSelectionScreen::refreshRows() {
  QLayout* rows = rows_->layout();
  clearLayout(rows);
  StateContainer* c = &container_;
  if (fromCache_) {
    auto* banner = new QFrame(rows_);
    banner->setObjectName(QStringLiteral("businesses.offline"));
    banner->setProperty("role", QStringLiteral("card"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(12);
    auto* icon = new QLabel(banner);
    bindLineIcon(icon, LineGlyph::cloudOff,
                 [](const QuenvarTheme& theme) { return theme.colors.warning; }, 24);
    row->addWidget(icon);
    auto* text = new QLabel(banner);
    text->setWordWrap(true);
    bindText(text, texts::businesses::offline);
    row->addWidget(text, 1);
    auto* retry = new QPushButton(banner);
    retry->setObjectName(QStringLiteral("businesses.offline.retry"));
    retry->setProperty("variant", QStringLiteral("text"));
    retry->setAutoDefault(false);
    bindText(retry, texts::businesses::retry);
    connect(retry, &QPushButton::clicked, this, [c] { c->invalidate(businessListProvider); });
    row->addWidget(retry);
    rows->addWidget(banner);
  }
  // A copy held for the whole method; buildRow() gets references into it, which end when this
  // method returns.
  const std::vector<BusinessSummary> visible = container_.read(visibleBusinessesProvider);
  if (visible.empty()) {
    auto* empty = new QWidget(rows_);
    empty->setObjectName(QStringLiteral("businesses.empty"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 32, 0, 16);
    column->setSpacing(12);
    auto* icon = new QLabel(empty);
    icon->setAlignment(Qt::AlignCenter);
    bindLineIcon(icon, LineGlyph::storefront,
                 [](const QuenvarTheme& theme) { return theme.scheme.secondary; }, 64);
    column->addWidget(icon);
    auto* text = new QLabel(empty);
    text->setObjectName(QStringLiteral("businesses.empty.text"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    bindText(text, texts::businesses::empty);
    column->addWidget(text);
    rows->addWidget(empty);
  }
  for (const BusinessSummary& business : visible) rows->addWidget(buildRow(business));
  const std::size_t hiddenCount = container_.read(hiddenBusinessesProvider).size();
  if (hiddenCount > 0) {
    auto* hidden = new QPushButton(rows_);
    hidden->setObjectName(QStringLiteral("businesses.hidden"));
    hidden->setProperty("variant", QStringLiteral("text"));
    hidden->setAutoDefault(false);
    // The count is captured by value and the binding only turns it into text again, for example
    // when the language changes. A new count reaches the label through the
    // hiddenBusinessesProvider listener, which rebuilds the button.
    bindText(hidden, [hiddenCount, hidden](AppLanguage language) {
      const std::string count =
          displayDigits(hidden, QString::number(hiddenCount)).toStdString();
      return textFor(language, texts::businesses::hiddenCount, {{"count", count}});
    });
    bindLineIcon(hidden, LineGlyph::eye,
                 [](const QuenvarTheme& theme) { return theme.scheme.primary; });
    connect(hidden, &QPushButton::clicked, this, [this] {
      if (router_) router_->push(QStringLiteral("/businesses/hidden"));
    });
    rows->addWidget(hidden);
    // The cast holds because the constructor gives rows_ a QVBoxLayout; whoever changes that
    // layout must change this line too.
    static_cast<QVBoxLayout*>(rows)->setAlignment(hidden, Qt::AlignHCenter);
  }
}

// Builds one card with its menu button. The button starts without a parent and gets one when the
// tile adds it to its layout; the menu and its action belong to the button, so deleting the tile
// on the next rebuild frees them all.
QWidget* BusinessSelectionScreen::buildRow(const BusinessSummary& business) {
  const QString id = QString::fromStdString(business.id);
  auto* more = new QToolButton;
  more->setObjectName(QStringLiteral("business.menu.") + id);
  makeRowMenuButton(more);
  bindToolTip(more, texts::businesses::moreOptions);
  auto* menu = new QMenu(more);
  QAction* hide = menu->addAction(QString());
  hide->setObjectName(QStringLiteral("business.menu.") + id + QStringLiteral(".hide"));
  hide->setIcon(lineIcon(LineGlyph::eyeOff, themeOf(this).scheme.onSurfaceVariant));
  // The menu's texts follow the language of the button.
  bindText(more, [hide, more](AppLanguage language) {
    hide->setText(textFor(language, texts::businesses::hide));
    // A QAction is not a widget, so its text is renewed as a side effect of the button's binding.
    // Returning the button's present text leaves the button itself unchanged.
    return more->text();
  });
  more->setMenu(menu);
  // The business is captured by value, since the reference points into a local vector of
  // refreshRows() that is gone by the time the menu is used.
  connect(hide, &QAction::triggered, this, [this, business] {
    startAction(this, appLog(), "hideBusinessWithConfirmation in business selection screen",
                hideBusinessWithConfirmation(this, container_, router_, business));
  });
  auto* tile = new BusinessTile(business, QStringLiteral("business.") + id, more, true, rows_);
  const std::string businessId = business.id;
  connect(tile, &BusinessTile::activated, this, [this, businessId] {
    startAction(this, appLog(), "open in business selection screen", open(businessId));
  });
  return tile;
}

// Waits until the choice is stored before leaving for the dashboard. The id is taken by value, so
// it lives in the coroutine's frame and not with a caller that may already have returned. If
// storing throws, the line after the wait is not reached and the screen stays where it is.
QCoro::Task<void> BusinessSelectionScreen::open(std::string businessId) {
  QPointer<BusinessSelectionScreen> self(this);
  std::shared_ptr<SettingsController> settings = container_.read(settingsProvider.notifier());
  QCoro::Task<void> selecting = settings->selectBusiness(businessId);
  co_await std::move(selecting);
  // The screen can be destroyed during the wait. self is tested first because router_ is a member
  // and must not be read once the screen is gone.
  if (self && router_) router_->go(QStringLiteral("/dashboard"));
}

void BusinessSelectionScreen::signIn() {
  if (!router_) return;
  if (container_.read(serverUrlProvider).has_value()) {
    router_->go(QStringLiteral("/login"));
  } else {
    router_->push(QStringLiteral("/server"));
  }
}

// Touches no member after the wait, so it needs no check that the screen still exists. The buttons
// are not switched here: the sessionProvider listener calls refreshAccount() when the session
// changes. The shared pointer keeps the controller alive until the task ends.
QCoro::Task<void> BusinessSelectionScreen::signOut() {
  std::shared_ptr<SessionController> session = container_.read(sessionProvider.notifier());
  QCoro::Task<void> signingOut = session->signOut();
  co_await std::move(signingOut);
}

}  // namespace quenvar
