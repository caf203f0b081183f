#include "ui/navigation/router.h"

#include "localization/texts/router_texts.h"
#include "ui/navigation/router_pages.h"
#include "ui/text/display_prefs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QtGlobal>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quenvar {

namespace {

// The router's own event that deletes the pages retired after a navigation's paint.
QEvent::Type retireEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Results always arrive from the event loop, after the navigation that produced them.
void deliver(PushCallback callback, const QVariant& result) {
  if (!callback) return;
  auto* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [callback = std::move(callback), result]() { callback(result); }, Qt::QueuedConnection);
}

}  // namespace

bool Router::isKnownScreen(const QString& screen) const {
  const std::string name = screen.toStdString();
  for (const Route* route : *table_.routes) {
    if (route->screen == name) return true;
  }
  return false;
}

void detail::PushSlot::complete(const QVariant& result) {
  done = true;
  value = result;
  if (waiter) std::exchange(waiter, {}).resume();
}

Router::Router(RouteTable table, QWidget* parent)
    : QWidget(parent),
      table_(table),
      top_(new QStackedWidget(this)),
      l10n_(&lookupAppLocalizations("en")) {
  setObjectName("router");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  top_->setObjectName("router.stack");
  layout->addWidget(top_);
}

Router::~Router() {
  if (window_) window_->removeEventFilter(this);
  queue_.clear();
  // The pages go with this widget; whoever waits for one of them gets no result.
  for (auto& stack : branchStacks_) {
    for (auto& entry : stack) deliver(std::move(entry.onResult), {});
  }
  for (auto& entry : topStack_) deliver(std::move(entry.onResult), {});
}

void Router::registerPage(const QString& screen, PageFactory factory) {
  if (!isKnownScreen(screen)) {
    throw std::invalid_argument("no route shows the screen " + screen.toStdString());
  }
  factories_[screen] = std::move(factory);
}

void Router::setRedirect(RedirectFunction redirect) { redirect_ = std::move(redirect); }

void Router::setShellFactory(ShellFactory factory) { shellFactory_ = std::move(factory); }

void Router::setLocalizations(const AppLocalizations& l10n) {
  l10n_ = &l10n;
  for (auto* page : findChildren<RouterMessagePage*>()) page->retranslate(l10n);
}

void Router::go(const QString& location) {
  schedule([this, location] { goNow(resolve(location)); });
}

void Router::push(const QString& location, PushCallback onResult) {
  schedule([this, location, onResult = std::move(onResult)]() mutable {
    pushNow(location, std::move(onResult));
  });
}

QCoro::Task<QVariant> Router::pushForResult(QString location) {
  auto slot = std::make_shared<detail::PushSlot>();
  push(location, [slot](const QVariant& result) { slot->complete(result); });
  // Nothing of the router is touched after this point: it may be gone when the result arrives.
  detail::PushAwaiter awaiter{slot};
  QVariant result = co_await awaiter;
  co_return result;
}

void Router::pop(const QVariant& result) {
  schedule([this, result] { popNow(result); });
}

bool Router::canPop() const {
  if (topStack_.empty()) return false;
  if (topStack_.back().shell) {
    return branchStacks_[static_cast<std::size_t>(currentBranch_)].size() > 1 ||
           topStack_.size() > 1;
  }
  return topStack_.size() > 1;
}

void Router::back() {
  schedule([this] { backNow(); });
}

bool Router::canGoBack() const {
  if (!shellOnTop()) return false;
  if (branchStacks_[static_cast<std::size_t>(currentBranch_)].size() > 1) return true;
  return table_.parent(currentLocation().toStdString()).has_value();
}

void Router::goBranch(int index, bool toRoot) {
  schedule([this, index, toRoot] { goBranchNow(index, toRoot); });
}

void Router::refresh() {
  schedule([this] { refreshNow(); });
}

void Router::prepare(const QString& location) {
  schedule([this, location] { prepareNow(location); }, false);
}

QWidget* Router::preparedPage() const { return prepared_.page.data(); }

QString Router::currentLocation() const {
  if (topStack_.empty()) return {};
  if (topStack_.back().shell) {
    const auto& stack = branchStacks_[static_cast<std::size_t>(currentBranch_)];
    return stack.empty() ? QString() : stack.back().location;
  }
  return topStack_.back().location;
}

int Router::currentBranch() const { return shellOnTop() ? currentBranch_ : kNoBranch; }

QWidget* Router::currentPage() const {
  if (topStack_.empty()) return nullptr;
  if (topStack_.back().shell) {
    const auto& stack = branchStacks_[static_cast<std::size_t>(currentBranch_)];
    return stack.empty() ? nullptr : stack.back().page.data();
  }
  return topStack_.back().page.data();
}

ShellHost* Router::shell() const { return shell_.data(); }

// ---- the work --------------------------------------------------------------------------------

void Router::schedule(std::function<void()> step, bool navigation) {
  if (QThread::currentThread() != thread()) qFatal("Router used outside its GUI thread");
  if (navigation) {
    step = [this, navigate = std::move(step)] {
      navigate();
      discard(prepared_);
    };
  }
  if (busy_) {
    queue_.push_back(std::move(step));
    return;
  }
  busy_ = true;
  try {
    keepFocus();
    step();
    releaseLeaving();
    while (!queue_.empty()) {
      auto next = std::move(queue_.front());
      queue_.erase(queue_.begin());
      keepFocus();
      next();
      releaseLeaving();
    }
  } catch (...) {
    queue_.clear();
    busy_ = false;
    releaseLeaving();
    throw;
  }
  busy_ = false;
}

Router::Resolution Router::resolve(const QString& requested) const {
  Resolution resolution;
  resolution.location = requested;
  QString current = requested;
  int redirects = 0;
  while (redirect_) {
    std::optional<QString> next = redirect_(current);
    if (!next || *next == current) break;
    if (redirects == kRedirectLimit) {
      qWarning("Router: %s was redirected more than %d times (last to %s)",
               qUtf8Printable(requested), kRedirectLimit, qUtf8Printable(*next));
      resolution.limitExceeded = true;
      return resolution;
    }
    current = *next;
    ++redirects;
  }
  resolution.location = current;
  resolution.redirected = current != requested;
  resolution.match = table_.match(current.toStdString());
  return resolution;
}

Router::BuiltPage Router::buildPage(const Resolution& resolution) {
  auto toStart = [router = QPointer<Router>(this)] {
    if (router) router->go(QStringLiteral("/"));
  };
  if (resolution.limitExceeded) {
    RouterMessagePage::Content content{&texts::router::redirectLoopTitle,
                                       &texts::router::redirectLoopMessage, "location",
                                       resolution.location};
    return {std::make_unique<RouterMessagePage>("router.redirectLoop", content, toStart, *l10n_),
            PageKind::redirectLoop};
  }
  if (!resolution.match) {
    RouterMessagePage::Content content{&texts::router::notFoundTitle,
                                       &texts::router::notFoundMessage, "location",
                                       resolution.location};
    return {std::make_unique<RouterMessagePage>("router.notFound", content, toStart, *l10n_),
            PageKind::notFound};
  }
  if (std::unique_ptr<QWidget> prepared = takePrepared(resolution)) {
    return {std::move(prepared), PageKind::screen};
  }
  const QString screen = QString::fromStdString(resolution.match->route->screen);
  auto factory = factories_.find(screen);
  if (factory != factories_.end()) {
    // A branch's page is made inside the branch's view when the shell is there already.
    const int branch = branchOf(resolution);
    QWidget* parent = shell_ && branch != kNoBranch
                          ? branchViews_[static_cast<std::size_t>(branch)].data()
                          : nullptr;
    // A page made outside the window shows its dates and digits as the window's preferences say.
    const DisplayPrefs::Scope prefs(DisplayPrefs::of(this));
    std::unique_ptr<QWidget> page(
        factory->second(PageRequest{resolution.location, *resolution.match, parent}));
    if (page) return {std::move(page), PageKind::screen};
    qWarning("Router: the page factory of %s made no page", qUtf8Printable(screen));
  }
  RouterMessagePage::Content content{nullptr, &texts::router::placeholderMessage, "screen", screen};
  return {std::make_unique<RouterMessagePage>("router.placeholder", content, nullptr, *l10n_),
          PageKind::placeholder};
}

std::unique_ptr<ShellHost> Router::makeShell(std::vector<QStackedWidget*>& views) {
  const DisplayPrefs::Scope prefs(DisplayPrefs::of(this));
  std::unique_ptr<ShellHost> shell(shellFactory_ ? shellFactory_(*this) : new PlainShell);
  if (!shell) throw std::logic_error("the shell factory made no shell");
  views.clear();
  for (const auto& branch : (*table_.branches)) {
    auto* view = new QStackedWidget(shell.get());
    view->setObjectName(QStringLiteral("router.branch.") + QString::fromStdString(branch.name));
    views.push_back(view);
  }
  return shell;
}

int Router::branchOf(const Resolution& resolution) const {
  return resolution.match ? resolution.match->route->branch : kNoBranch;
}

QString Router::branchRoot(int index) const {
  return QString::fromStdString(
      (*table_.branches)[static_cast<std::size_t>(index)].routes.front().path);
}

Router::PageKind Router::currentKind() const {
  if (topStack_.empty()) return PageKind::screen;
  if (topStack_.back().shell) {
    const auto& stack = branchStacks_[static_cast<std::size_t>(currentBranch_)];
    return stack.empty() ? PageKind::screen : stack.back().kind;
  }
  return topStack_.back().kind;
}

bool Router::shellOnTop() const { return !topStack_.empty() && topStack_.back().shell; }

void Router::goNow(const Resolution& resolution) {
  const int branch = branchOf(resolution);
  const int from = currentBranch();
  const bool again = canShowKeptPage(branch, resolution.location);
  BuiltPage page;
  if (!again) page = buildPage(resolution);
  if (branch == kNoBranch) {
    clearAll();
    pushTop(resolution.location, std::move(page), {});
  } else {
    if (shell_) {
      // Only the shell stays in the top-level stack.
      std::vector<Entry> kept;
      for (auto& entry : topStack_) {
        if (entry.shell) {
          kept.push_back(std::move(entry));
        } else {
          discard(entry);
        }
      }
      topStack_ = std::move(kept);
    } else {
      std::vector<QStackedWidget*> views;
      auto shell = makeShell(views);
      clearAll();
      installShell(std::move(shell), views);
    }
    clearBranch(branch, true);
    if (again) {
      showKeptPage(branch);
    } else {
      pushBranch(branch, resolution.location, std::move(page), {});
    }
    if (from != kNoBranch && from != branch) {
      branchStacks_[static_cast<std::size_t>(branch)].back().cameFrom = from;
    }
  }
  showCurrent();
  if (resolution.limitExceeded) Q_EMIT redirectLimitExceeded(resolution.location);
}

void Router::pushNow(const QString& location, PushCallback onResult) {
  const Resolution resolution = resolve(location);
  if (resolution.redirected || resolution.limitExceeded) {
    // Not allowed here: the redirect decides where to go, and the pusher gets no result.
    deliver(std::move(onResult), {});
    goNow(resolution);
    return;
  }
  const int branch = branchOf(resolution);
  BuiltPage page = buildPage(resolution);
  if (branch == kNoBranch) {
    pushTop(resolution.location, std::move(page), std::move(onResult));
  } else {
    if (shell_) {
      removeAboveShell();
    } else {
      std::vector<QStackedWidget*> views;
      auto shell = makeShell(views);
      installShell(std::move(shell), views);
    }
    pushBranch(branch, resolution.location, std::move(page), std::move(onResult));
  }
  showCurrent();
}

void Router::popNow(const QVariant& result) {
  if (!canPop()) return;
  if (shellOnTop()) {
    auto& stack = branchStacks_[static_cast<std::size_t>(currentBranch_)];
    if (stack.size() > 1) {
      Entry entry = std::move(stack.back());
      stack.pop_back();
      discard(entry, result);
    } else {
      // At the branch's first page: the whole shell leaves, and its visible page answers.
      if (!stack.empty()) {
        Entry entry = std::move(stack.back());
        stack.pop_back();
        discard(entry, result);
      }
      removeShell();
    }
  } else {
    Entry entry = std::move(topStack_.back());
    topStack_.pop_back();
    discard(entry, result);
  }
  showCurrent();
}

void Router::backNow() {
  if (!canGoBack()) return;
  auto& stack = branchStacks_[static_cast<std::size_t>(currentBranch_)];
  if (stack.size() > 1) {
    popNow({});
    return;
  }
  const int cameFrom = std::exchange(stack.back().cameFrom, kNoBranch);
  if (cameFrom != kNoBranch && !branchStacks_[static_cast<std::size_t>(cameFrom)].empty()) {
    goBranchNow(cameFrom, false);
    return;
  }
  const std::optional<std::string> parent = table_.parent(currentLocation().toStdString());
  if (parent) goNow(resolve(QString::fromStdString(*parent)));
}

void Router::goBranchNow(int index, bool toRoot) {
  if (index < 0 || index >= static_cast<int>((*table_.branches).size())) {
    qWarning("Router: there is no branch %d", index);
    return;
  }
  const QString root = branchRoot(index);
  if (!shell_) {
    goNow(resolve(root));
    return;
  }
  auto& stack = branchStacks_[static_cast<std::size_t>(index)];
  const bool rebuild = toRoot || stack.empty();
  const Resolution resolution = resolve(rebuild ? root : stack.back().location);
  if (resolution.redirected || resolution.limitExceeded) {
    goNow(resolution);
    return;
  }
  if (rebuild) {
    if (!stack.empty() && stack.front().location == root) {
      while (stack.size() > 1) {
        Entry entry = std::move(stack.back());
        stack.pop_back();
        discard(entry);
      }
    } else if (canShowKeptPage(index, root)) {
      clearBranch(index, true);
      showKeptPage(index);
    } else {
      BuiltPage page = buildPage(resolution);
      clearBranch(index, true);
      pushBranch(index, root, std::move(page), {});
    }
  }
  removeAboveShell();
  currentBranch_ = index;
  showCurrent();
}

void Router::refreshNow() {
  if (topStack_.empty()) return;
  const Resolution resolution = resolve(currentLocation());
  // A location that failed with too many redirects is tried again; one that still fails stays.
  const bool failed = currentKind() == PageKind::redirectLoop;
  if (resolution.redirected || resolution.limitExceeded != failed) goNow(resolution);
}

void Router::prepareNow(const QString& location) {
  discard(prepared_);
  if (!shell_ || location == currentLocation()) return;
  const Resolution resolution = resolve(location);
  const int branch = branchOf(resolution);
  if (resolution.redirected || resolution.limitExceeded || branch == kNoBranch) return;
  const auto& view = branchViews_[static_cast<std::size_t>(branch)];
  if (!view) return;
  BuiltPage page = buildPage(resolution);
  if (page.kind != PageKind::screen) return;  // a placeholder: nothing worth making ahead
  QWidget* widget = page.widget.release();
  view->addWidget(widget);  // hidden: the view shows its current page
  prepared_.location = resolution.location;
  prepared_.page = widget;
}

std::unique_ptr<QWidget> Router::takePrepared(const Resolution& resolution) {
  if (!prepared_.page || resolution.limitExceeded || prepared_.location != resolution.location) {
    return nullptr;
  }
  std::unique_ptr<QWidget> page(prepared_.page.data());
  prepared_ = Entry();
  return page;
}

// ---- stacks ----------------------------------------------------------------------------------

void Router::installShell(std::unique_ptr<ShellHost> shell,
                          const std::vector<QStackedWidget*>& views) {
  shell_ = shell.release();
  branchViews_.assign(views.begin(), views.end());
  branchStacks_.assign(views.size(), {});
  keptPages_.assign(views.size(), {});
  currentBranch_ = 0;
  shownBranch_ = kNoBranch;
  QList<QWidget*> list(views.begin(), views.end());
  top_->addWidget(shell_);
  Entry entry;
  entry.page = shell_.data();
  entry.shell = true;
  topStack_.push_back(std::move(entry));
  shell_->setBranchViews(list);
}

void Router::pushTop(QString location, BuiltPage page, PushCallback onResult) {
  QWidget* widget = page.widget.release();
  top_->addWidget(widget);
  Entry entry;
  entry.location = std::move(location);
  entry.page = widget;
  entry.onResult = std::move(onResult);
  entry.kind = page.kind;
  topStack_.push_back(std::move(entry));
}

void Router::pushBranch(int branch, QString location, BuiltPage page, PushCallback onResult) {
  QWidget* widget = page.widget.release();
  const auto& view = branchViews_[static_cast<std::size_t>(branch)];
  if (view) {
    if (view->indexOf(widget) < 0) view->addWidget(widget);  // (a prepared page is there)
  } else {
    widget->setParent(top_);  // the shell dropped its view; keep the page owned
    widget->hide();
  }
  Entry entry;
  entry.location = std::move(location);
  entry.page = widget;
  entry.onResult = std::move(onResult);
  entry.kind = page.kind;
  branchStacks_[static_cast<std::size_t>(branch)].push_back(std::move(entry));
  currentBranch_ = branch;
}

void Router::removeAboveShell() {
  while (!topStack_.empty() && !topStack_.back().shell) {
    Entry entry = std::move(topStack_.back());
    topStack_.pop_back();
    discard(entry);
  }
}

void Router::clearBranch(int branch, bool keepFirstPage) {
  auto& stack = branchStacks_[static_cast<std::size_t>(branch)];
  while (!stack.empty()) {
    Entry entry = std::move(stack.back());
    stack.pop_back();
    if (keepFirstPage && isKeptPage(branch, entry)) {
      keep(branch, entry);
    } else {
      discard(entry);
    }
  }
}

bool Router::isKeptPage(int branch, const Entry& entry) const {
  const auto& view = branchViews_[static_cast<std::size_t>(branch)];
  return entry.kind == PageKind::screen && entry.page && view &&
         entry.page->parentWidget() == view.data() && entry.location == branchRoot(branch);
}

void Router::keep(int branch, Entry& entry) {
  // Its pusher gets what any page that leaves the stack without a result gives.
  deliver(std::move(entry.onResult), {});
  entry.onResult = nullptr;
  entry.cameFrom = kNoBranch;
  Entry& kept = keptPages_[static_cast<std::size_t>(branch)];
  if (kept.page && kept.page != entry.page) discard(kept);
  kept = std::move(entry);
}

bool Router::canShowKeptPage(int branch, const QString& location) const {
  if (!shell_ || branch == kNoBranch || location != branchRoot(branch)) return false;
  const auto index = static_cast<std::size_t>(branch);
  if (keptPages_[index].page) return true;
  // The page at the bottom of the branch's stack, which clearing the stack keeps.
  const auto& stack = branchStacks_[index];
  return std::any_of(stack.begin(), stack.end(),
                     [&](const Entry& entry) { return isKeptPage(branch, entry); });
}

void Router::showKeptPage(int branch) {
  Entry& kept = keptPages_[static_cast<std::size_t>(branch)];
  branchStacks_[static_cast<std::size_t>(branch)].push_back(std::move(kept));
  kept = Entry();
  currentBranch_ = branch;
}

void Router::removeShell() {
  discard(prepared_);
  for (int branch = 0; branch < static_cast<int>(branchStacks_.size()); ++branch) {
    clearBranch(branch, false);
  }
  for (auto& kept : keptPages_) discard(kept);
  keptPages_.clear();
  branchStacks_.clear();
  branchViews_.clear();
  for (auto it = topStack_.begin(); it != topStack_.end(); ++it) {
    if (it->shell) {
      deliver(std::move(it->onResult), {});
      topStack_.erase(it);
      break;
    }
  }
  if (shell_) leave(shell_);
  shell_ = nullptr;
  currentBranch_ = 0;
  shownBranch_ = kNoBranch;
}

void Router::clearAll() {
  if (shell_ || !branchStacks_.empty()) removeShell();
  while (!topStack_.empty()) {
    Entry entry = std::move(topStack_.back());
    topStack_.pop_back();
    discard(entry);
  }
}

void Router::discard(Entry& entry, const QVariant& result) {
  deliver(std::move(entry.onResult), result);
  entry.onResult = nullptr;
  if (QWidget* page = entry.page.data()) leave(page);
  entry.page = nullptr;
}

void Router::leave(QWidget* widget) {
  // Hidden at once (the focus moves off it as from any hidden widget), but still in its view: a
  // stack whose current widget is taken out shows another of its widgets in its place (a kept
  // page, laid out and shown for nothing) until the navigation shows the page that replaces it.
  widget->hide();
  leaving_.emplace_back(widget);
}

void Router::releaseLeaving() {
  if (leaving_.empty()) return;
  watchWindow();
  const bool shown = window_ && window_->isVisible();
  for (const QPointer<QWidget>& widget : std::exchange(leaving_, {})) {
    if (!widget) continue;
    if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
      stack->removeWidget(widget);
    }
    // Out of its view's area before it goes: a widget repaints its parent where it stood when it
    // is deleted, and that view may show the page that takes its place by then, which would be
    // painted a second time for nothing.
    widget->move(-widget->width() - 1, -widget->height() - 1);
    if (shown) {
      // Its deletion waits for the window's paint that the navigation asked for, which shows its
      // replacement: deleting a page (its widgets, its subscriptions) before that paint only
      // delays it.
      retired_.emplace_back(widget);
    } else {
      widget->deleteLater();
    }
  }
  if (!retired_.empty() && !retirePosted_) {
    // Posted at the paint request's own low priority, after it (posted events of one priority
    // keep their order): handled once that paint is done, or at once when there is none to wait
    // for (nothing of the window to repaint).
    retirePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(retireEvent()), Qt::LowEventPriority);
  }
}

void Router::deleteRetired() {
  retirePosted_ = false;
  for (const QPointer<QWidget>& widget : std::exchange(retired_, {})) {
    if (widget) widget->deleteLater();
  }
}

void Router::watchWindow() {
  QWidget* window = this->window();
  if (window == window_.data()) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  window_->installEventFilter(this);
}

bool Router::event(QEvent* event) {
  if (event->type() == retireEvent()) {
    deleteRetired();
    return true;
  }
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) watchWindow();
  return QWidget::event(event);
}

bool Router::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.data() && event->type() == QEvent::UpdateRequest) {
    // Qt posts an update for every widget it shows. Those posted after this paint was asked for
    // (a page, or a form's part, shown meanwhile) would come after it and paint the same widgets
    // again; delivered now, they are painted once, by this paint.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  }
  return QWidget::eventFilter(watched, event);
}

void Router::showCurrent() {
  if (shellOnTop()) {
    for (std::size_t branch = 0; branch < branchStacks_.size(); ++branch) {
      const auto& stack = branchStacks_[branch];
      if (branchViews_[branch] && !stack.empty() && stack.back().page) {
        branchViews_[branch]->setCurrentWidget(stack.back().page);
      }
    }
    if (shell_) {
      top_->setCurrentWidget(shell_);
      if (shownBranch_ != currentBranch_) {
        shownBranch_ = currentBranch_;
        shell_->setCurrentBranch(currentBranch_);
      }
    }
  } else if (!topStack_.empty() && topStack_.back().page) {
    top_->setCurrentWidget(topStack_.back().page);
  }
  if (QWidget* page = currentPage(); page != shownPage_) {
    shownPage_ = page;
    const Entry* entry = entryOf(page);
    if (entry != nullptr && entry->focus && page->isAncestorOf(entry->focus) &&
        entry->focus->isVisible() && entry->focus->isEnabled()) {
      entry->focus->setFocus(Qt::OtherFocusReason);
    }
  }
  const QString location = currentLocation();
  if (location != shownLocation_) {
    shownLocation_ = location;
    Q_EMIT locationChanged(location);
  }
}

Router::Entry* Router::entryOf(const QWidget* page) {
  if (page == nullptr) return nullptr;
  for (auto& entry : topStack_) {
    if (entry.page == page) return &entry;
  }
  for (auto& stack : branchStacks_) {
    for (auto& entry : stack) {
      if (entry.page == page) return &entry;
    }
  }
  return nullptr;
}

// Before a navigation: what has the focus on the page shown now, to give it back when the page
// is shown again (back from a row opened in a list gives the list its focus on that row).
void Router::keepFocus() {
  QWidget* focus = QApplication::focusWidget();
  if (!shownPage_ || focus == nullptr || !shownPage_->isAncestorOf(focus)) return;
  if (Entry* entry = entryOf(shownPage_)) entry->focus = focus;
}

}  // namespace quenvar
