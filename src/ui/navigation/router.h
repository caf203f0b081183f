// The router: shows the page of the current location, keeps the navigation stacks and runs the
// top-level redirect. GUI thread only.
//
// Pages are built from the route table it is given (app/route_table.h) by factories registered per
// screen name; a screen without a factory shows a plain placeholder page with its name, and a
// location that matches no route shows a "not found" page. The router owns every page it built: a
// page that leaves the stack (pop, go, the shell leaving) is hidden at once (painted no more, given
// no input), taken out of its view once the navigation has shown what replaces it (so that its
// view does not show another page for a moment), and deleted after the paint of the window that
// the navigation asked for (the first paint of the page shown in its place comes first): a page
// may navigate from its own signal handlers. Outside a shown window it is deleted from the event
// loop (deleteLater).
// Qt asks for a later repaint of each widget it shows (a posted update); the router's window
// takes those into the paint that comes next, so that a page shown after that paint was asked
// for is not painted a second time when they arrive. One kind is kept instead:
// the page of a branch's first route ("/dashboard", "/customers", ...) that a go or goBranch
// takes off its branch's stack stays, hidden in its branch's view, and a go or goBranch to that
// location (without a query) shows the same page again, as it was left (scroll position, what it
// had typed in, the focus), instead of making a new one; a push always makes a new page. So such
// a page must keep showing current data while hidden (it listens to its providers, as the pages
// of the branches not shown do). A kept page is deleted with the shell, or when another page of
// the same location is kept in its place.
//
// Stacks. The top-level stack holds pages of top-level routes and, at most once, the tab shell.
// The shell holds one stack per branch of the route table (six); all of them stay alive side by
// side while the shell is in the top-level stack, and switching branches keeps each as it was.
// The shell is made by the shell factory when a route of a branch is first shown and deleted,
// with every branch stack, when it leaves the top-level stack.
//   go(location)    replaces the stack: a top-level route leaves only its page; a branch route
//                   keeps the shell (and the other branches' stacks), removes what lies above or
//                   below it, makes the location's branch current and its stack [location] (its
//                   kept page when the location is the branch's first route and one is kept).
//   push(location)  puts the page on the current stack: a top-level route on the top-level stack
//                   (above the shell too); a branch route on its branch's stack, which becomes the
//                   current branch (pages above the shell are removed first; without a shell a
//                   new one is pushed). The callback receives what the page pops with.
//   pop(result)     removes the current page: the top of the current branch, or, at a branch's
//                   first page, the whole shell when something lies below it; at the bottom of
//                   everything it does nothing (see canPop).
//   goBranch(i)     shows branch i with its stack as it was (its first route when empty, its
//                   kept page if any); with toRoot it first brings branch i back to its first
//                   route ("/customers"), the page at the bottom of its stack or the kept one.
//   back()          the shell's back button (canGoBack): pops a page pushed on the current
//                   branch; else, on a branch's only page that a go brought from another branch
//                   (a party's statement opened from the party page), shows that branch again as
//                   it was left; else goes to the page above it in the route hierarchy
//                   (parentLocation: "/customers/abc" to "/customers"). A branch's first route
//                   and the top-level pages (they have back buttons of their own) do nothing.
//
// Prepared page. prepare(location) makes the page of a branch's location ahead, while the shell is
// there, hidden in the branch's view: a page that a person is likely to open next from the one
// shown, made while they read it. The next navigation that would make a page for exactly that
// location (a go or a push, after any redirect) shows the prepared page instead of making one;
// every other navigation, and the next prepare, deletes it. So a prepared page is made for a
// moment's use: it must show current data when it is shown (it listens to its providers, as a kept
// page does) and must not take the focus while hidden. A location that is redirected, matches no
// route, is the current one or lies outside the branches prepares nothing.
//
// Redirect. The redirect function runs on the location of every go, push and goBranch (not on a
// pop), and on the current location on every refresh(). It answers the location to go to instead,
// or none to stay; its answer is run through it again, up to kRedirectLimit redirects in a row. One
// more shows the "too many redirects" page at the requested location and emits
// redirectLimitExceeded. A push (or goBranch) whose location is redirected becomes a go to the
// final location, and its callback receives no result; a refresh that redirects is a go as well,
// and a refresh also retries a location that failed with too many redirects before.
//
// Results. A push callback is called exactly once, always later from the event loop (never from
// inside a router call): with the value given to pop, or with an invalid QVariant when its page
// leaves in any other way (go, a redirect, the shell leaving, the router's end). A callback that
// uses a page or the router must guard it (QPointer): either may be gone by then.
//
// Re-entrance. A navigation asked for while the router is busy (from a page factory, the redirect
// function, the shell or a locationChanged slot) runs when the current one has finished, in order.
//
//   Router router(appRouteTable());                  // a widget: place it in the window
//   router.registerPage("PartyDetailScreen", [&](const PageRequest& request) -> QWidget* {
//     const RouteMatch& match = request.match;  // path and query parameters, decoded
//     return new PartyDetailPage(*match.route->partyKind, match.pathParameters.at("id"));
//   });
//   router.setRedirect([&](const QString& location) -> std::optional<QString> {
//     RedirectInput input = currentRedirectInput();  // read the state once
//     input.location = location.toStdString();
//     auto target = resolveRedirect(input);
//     return target ? std::optional<QString>(QString::fromStdString(*target)) : std::nullopt;
//   });
//   router.setShellFactory([](Router& r) -> ShellHost* { return new AppShell(r); });
//   router.go("/");                                  // the first location
//   router.push("/customers/new", [](const QVariant& created) { ... });
//   QVariant value = co_await router.pushForResult("/settings/currencies");
//   auto subscription = container.listen(refreshCounterProvider, [&](int) { router.refresh(); });
#pragma once

#include "core/route.h"
#include "localization/app_localizations.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;

namespace quenvar {

class Router;

// What a page factory gets: the location shown (with its query) and its route match (the
// route, the decoded path parameters and the query parameters the route reads).
struct PageRequest {
  QString location;
  RouteMatch match;
  // The widget the page will be shown in (a branch's view of the shell), when it exists already;
  // else null. A page made as its child from the start is not styled a second time, with every
  // widget under it, when the router puts it there: factories pass it to the page they make.
  QWidget* parent = nullptr;
};

// Builds the page of one screen; the router takes ownership of the widget.
using PageFactory = std::function<QWidget*(const PageRequest& request)>;
// The location to show instead of `location`, or none to stay.
using RedirectFunction = std::function<std::optional<QString>(const QString& location)>;
// Receives the result of a pushed page: what it popped with, or an invalid QVariant.
using PushCallback = std::function<void(const QVariant& result)>;

// The frame around the branches of the tab shell (the application's AppShell). The router makes
// it with the shell factory, shows it while a branch route is current and deletes it when the
// shell leaves the top-level stack.
class Q_DECL_EXPORT ShellHost : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

  // Called once, right after the shell is made: one view per branch, in the order of the route
  // table, each showing the current page of its branch's stack. The views are made as (hidden)
  // children of the shell; the shell places them, for instance in its own QStackedWidget.
  virtual void setBranchViews(const QList<QWidget*>& views) = 0;
  // The current branch (0 to 5): called after setBranchViews and whenever it changes. The shell
  // shows that branch's view and marks its destination. To switch, the shell calls
  // Router::goBranch (with toRoot when the destination is already the current one).
  virtual void setCurrentBranch(int index) = 0;
};

// Makes the shell; it may keep the router to switch branches and navigate.
using ShellFactory = std::function<ShellHost*(Router& router)>;

class Q_DECL_EXPORT Router : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRedirectLimit = 5;

  explicit Router(RouteTable table, QWidget* parent = nullptr);
  ~Router() override;
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // The page of a screen of the route table ("PartiesScreen"); replaces an earlier factory.
  // Throws std::invalid_argument for a name that no route shows.
  void registerPage(const QString& screen, PageFactory factory);
  void setRedirect(RedirectFunction redirect);
  // Without one, a plain shell shows the current branch's view and nothing else.
  void setShellFactory(ShellFactory factory);
  // The language of the router's own pages (English until set); updates the pages shown.
  void setLocalizations(const AppLocalizations& l10n);

  void go(const QString& location);
  void push(const QString& location, PushCallback onResult = {});
  // push, awaiting the result (an invalid QVariant when the page left without one). The router
  // may be gone when the awaiting coroutine resumes.
  QCoro::Task<QVariant> pushForResult(QString location);
  void pop(const QVariant& result = {});
  bool canPop() const;
  // The back button of the shell; see the top of this file.
  void back();
  bool canGoBack() const;
  void goBranch(int index, bool toRoot = false);
  // The refresh signal: runs the redirect again for the current location.
  void refresh();
  // Makes the page of `location` ahead; see the top of this file.
  void prepare(const QString& location);
  // The page prepare made and no navigation has taken yet, or null.
  QWidget* preparedPage() const;

  // The location shown ("" before the first navigation).
  QString currentLocation() const;
  // The current branch while the shell is the top of the stack, else kNoBranch.
  int currentBranch() const;
  // The page shown: a top-level page, or the current page of the current branch.
  QWidget* currentPage() const;
  ShellHost* shell() const;

 Q_SIGNALS:
  void locationChanged(const QString& location);
  // Emitted when a location was redirected more than kRedirectLimit times in a row.
  void redirectLimitExceeded(const QString& location);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isKnownScreen(const QString& screen) const;

  RouteTable table_;
  enum class PageKind { screen, placeholder, notFound, redirectLoop };

  struct Entry {
    QString location;
    QPointer<QWidget> page;
    PushCallback onResult;
    PageKind kind = PageKind::screen;
    bool shell = false;  // the shell's entry in the top-level stack (page is the shell)
    // A branch's first entry made by a go from another branch: where back returns.
    int cameFrom = kNoBranch;
    // What had the focus on the page when another covered it; it has it again when the page
    // comes back.
    QPointer<QWidget> focus;
  };

  struct Resolution {
    QString location;  // the final location (the requested one after a redirect loop)
    bool redirected = false;
    bool limitExceeded = false;
    std::optional<RouteMatch> match;
  };

  struct BuiltPage {
    std::unique_ptr<QWidget> widget;
    PageKind kind = PageKind::screen;
  };

  // Runs `step` now or, while the router is busy, after what runs; a navigation deletes the
  // prepared page it did not take.
  void schedule(std::function<void()> step, bool navigation = true);
  Resolution resolve(const QString& location) const;
  BuiltPage buildPage(const Resolution& resolution);
  std::unique_ptr<ShellHost> makeShell(std::vector<QStackedWidget*>& views);
  int branchOf(const Resolution& resolution) const;
  QString branchRoot(int index) const;
  bool shellOnTop() const;
  PageKind currentKind() const;

  void goNow(const Resolution& resolution);
  void pushNow(const QString& location, PushCallback onResult);
  void popNow(const QVariant& result);
  void backNow();
  void goBranchNow(int index, bool toRoot);
  void refreshNow();
  void prepareNow(const QString& location);
  // The prepared page of `resolution`'s location, taken from prepared_; else null.
  std::unique_ptr<QWidget> takePrepared(const Resolution& resolution);

  void installShell(std::unique_ptr<ShellHost> shell, const std::vector<QStackedWidget*>& views);
  void pushTop(QString location, BuiltPage page, PushCallback onResult);
  void pushBranch(int branch, QString location, BuiltPage page, PushCallback onResult);
  void removeAboveShell();
  // Empties a branch's stack; with keepFirstPage its first route's page is kept (keptPages_).
  void clearBranch(int branch, bool keepFirstPage);
  bool isKeptPage(int branch, const Entry& entry) const;
  void keep(int branch, Entry& entry);
  // Whether a go to `location` shows a kept page again (one kept, or one clearing will keep).
  bool canShowKeptPage(int branch, const QString& location) const;
  // Puts the branch's kept page on its (empty) stack.
  void showKeptPage(int branch);
  void removeShell();
  void clearAll();
  void discard(Entry& entry, const QVariant& result = {});
  // Hides a page (or the shell) that left the stacks; releaseLeaving takes it out after the
  // navigation.
  void leave(QWidget* widget);
  // At the end of each navigation: takes what left out of its view and retires it (see the top).
  void releaseLeaving();
  // After the paint the navigation asked for: deletes what was retired.
  void deleteRetired();
  // Follows the window the router is in (its paints).
  void watchWindow();
  void showCurrent();
  Entry* entryOf(const QWidget* page);
  void keepFocus();

  QStackedWidget* top_;
  std::vector<Entry> topStack_;
  QPointer<ShellHost> shell_;
  std::vector<QPointer<QStackedWidget>> branchViews_;
  std::vector<std::vector<Entry>> branchStacks_;
  // Per branch: its first route's page after a go or goBranch took it off the stack, hidden in
  // the branch's view until a go or goBranch to that location shows it again.
  std::vector<Entry> keptPages_;
  Entry prepared_;  // the prepared page, hidden in its branch's view
  int currentBranch_ = 0;
  int shownBranch_ = kNoBranch;  // the index last given to the shell

  std::map<QString, PageFactory> factories_;
  RedirectFunction redirect_;
  ShellFactory shellFactory_;
  const AppLocalizations* l10n_;

  bool busy_ = false;
  std::vector<std::function<void()>> queue_;
  QString shownLocation_;
  QPointer<QWidget> shownPage_;  // the page showCurrent last showed
  std::vector<QPointer<QWidget>> leaving_;  // left during the navigation running, hidden
  std::vector<QPointer<QWidget>> retired_;  // out of their views, deleted after the next paint
  bool retirePosted_ = false;               // the event that deletes them is on its way
  QPointer<QWidget> window_;                // the window watched
};

namespace detail {

// The meeting point of a pushed page's result and the coroutine awaiting it.
struct PushSlot {
  bool done = false;
  QVariant value;
  std::coroutine_handle<> waiter;

  void complete(const QVariant& result);
};

struct PushAwaiter {
  std::shared_ptr<PushSlot> slot;
  bool await_ready() const noexcept { return slot->done; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { slot->waiter = handle; }
  QVariant await_resume() const { return slot->value; }
};

}  // namespace detail

}  // namespace quenvar
