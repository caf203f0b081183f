#include "ui/navigation/router.h"

#include "app/redirect.h"
#include "app/route_table.h"
#include "localization/texts/router_texts.h"
#include "platform/async.h"
#include "platform/state_container.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {
namespace {

// A location as the pages show it: isolated as left-to-right text.
std::string isolated(const std::string& text) { return "\u2066" + text + "\u2069"; }

// Runs queued results and deletes the pages that left.
void flush() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

std::set<std::string> allScreens() {
  std::set<std::string> screens;
  for (const Route* route : allRoutes()) screens.insert(route->screen);
  return screens;
}

// A shell that records what the router tells it.
class FakeShell : public ShellHost {
 public:
  FakeShell() : stack_(new QStackedWidget(this)) { setObjectName("fake.shell"); }
  void setBranchViews(const QList<QWidget*>& views) override {
    views_ = views;
    for (QWidget* view : views) stack_->addWidget(view);
  }
  void setCurrentBranch(int index) override {
    branchCalls.push_back(index);
    stack_->setCurrentIndex(index);
  }
  QList<QWidget*> views_;
  std::vector<int> branchCalls;

 private:
  QStackedWidget* stack_;
};

// The application's redirect: the rules over a state the test changes.
RedirectFunction redirectOver(const RedirectInput* state) {
  return [state](const QString& location) -> std::optional<QString> {
    RedirectInput input = *state;
    input.location = location.toStdString();
    auto target = resolveRedirect(input);
    if (!target) return std::nullopt;
    return QString::fromStdString(*target);
  };
}

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() : router(std::make_unique<Router>(appRouteTable())) {
    router->resize(800, 600);
    router->setShellFactory([this](Router&) -> ShellHost* {
      auto* shell = new FakeShell;
      shells.push_back(shell);
      return shell;
    });
    QObject::connect(router.get(), &Router::locationChanged,
                     [this](const QString& location) { locations.push_back(location); });
  }
  ~RouterTest() override {
    router.reset();
    flush();
  }

  // A page per screen: a label named after the screen, reading its location.
  void registerScreens(const std::set<std::string>& except = {}) {
    for (const auto& name : allScreens()) {
      if (except.count(name)) continue;
      const QString screen = QString::fromStdString(name);
      router->registerPage(screen, [this, screen](const PageRequest& request) -> QWidget* {
        requests.push_back(request);
        auto* page = new QLabel(request.location);
        page->setObjectName(screen);
        return page;
      });
    }
  }

  // The fake shell does not lay out its pages' stack: it is given the whole shell.
  void layOutShell() {
    ShellHost* shell = router->shell();
    ASSERT_NE(shell, nullptr);
    auto* pages = shell->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(pages, nullptr);
    pages->setGeometry(shell->rect());
  }

  QString pageName() const {
    QWidget* page = router->currentPage();
    return page ? page->objectName() : QString();
  }

  // The page shown must also be what the widgets show.
  bool pageIsVisible() const {
    QWidget* page = router->currentPage();
    return page && page->isVisibleTo(router.get());
  }

  std::unique_ptr<Router> router;
  std::vector<FakeShell*> shells;
  std::vector<PageRequest> requests;
  std::vector<QString> locations;
};

TEST_F(RouterTest, GoPushAndPopDeliverTheResultAndDestroyThePoppedPage) {
  registerScreens();
  router->show();
  router->go("/businesses");
  EXPECT_EQ(router->currentLocation(), "/businesses");
  EXPECT_EQ(pageName(), "BusinessSelectionScreen");
  EXPECT_FALSE(router->canPop());
  QPointer<QWidget> list = router->currentPage();

  std::vector<QVariant> results;
  router->push("/businesses/new", [&](const QVariant& result) { results.push_back(result); });
  EXPECT_EQ(router->currentLocation(), "/businesses/new");
  EXPECT_EQ(pageName(), "CreateBusinessScreen");
  EXPECT_TRUE(pageIsVisible());
  EXPECT_TRUE(router->canPop());
  QPointer<QWidget> form = router->currentPage();

  router->pop(QVariant(QStringLiteral("b-7")));
  EXPECT_TRUE(results.empty()) << "results arrive from the event loop, not inside pop";
  flush();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].toString(), "b-7");
  EXPECT_TRUE(form.isNull()) << "the popped page is deleted";
  EXPECT_EQ(router->currentPage(), list.data()) << "the page below is kept, not rebuilt";
  EXPECT_TRUE(pageIsVisible());

  router->pop();  // nothing below: stays
  flush();
  EXPECT_EQ(router->currentLocation(), "/businesses");
  EXPECT_FALSE(list.isNull());
  EXPECT_EQ(locations, (std::vector<QString>{"/businesses", "/businesses/new", "/businesses"}));
}

TEST_F(RouterTest, PushForResultResumesWithThePoppedValue) {
  registerScreens();
  router->go("/businesses");
  QCoro::Task<QVariant> task = router->pushForResult("/businesses/hidden");
  EXPECT_EQ(router->currentLocation(), "/businesses/hidden");
  QTimer::singleShot(0, router.get(), [this] { router->pop(42); });
  EXPECT_EQ(runToCompletion(std::move(task)).toInt(), 42);
  EXPECT_EQ(router->currentLocation(), "/businesses");
}

TEST_F(RouterTest, PendingResultsEndWithoutAValueWhenThePageLeavesOtherwise) {
  registerScreens();
  router->go("/businesses");
  std::vector<QVariant> results;
  auto record = [&](const QVariant& result) { results.push_back(result); };
  router->push("/businesses/new", record);
  router->push("/dashboard", record);  // the shell, above the form
  router->go("/login");                // replaces everything
  flush();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].isValid());
  EXPECT_FALSE(results[1].isValid());

  // The router's end: the callback and an awaiting coroutine still get an answer.
  router->push("/register", record);
  QCoro::Task<QVariant> task = router->pushForResult("/server");
  QTimer::singleShot(0, [this] { router.reset(); });
  EXPECT_FALSE(runToCompletion(std::move(task)).isValid());
  flush();
  EXPECT_EQ(results.size(), 3u);
}

TEST_F(RouterTest, RedirectRunsOnNavigationAndOnEveryRefresh) {
  registerScreens();
  RedirectInput state;
  state.sessionLoading = true;
  state.serverConfigured = true;
  router->setRedirect(redirectOver(&state));

  router->go("/");
  EXPECT_EQ(router->currentLocation(), "/");
  router->go("/dashboard");  // the session is still loading
  EXPECT_EQ(router->currentLocation(), "/");
  EXPECT_EQ(pageName(), "SplashScreen");

  state.sessionLoading = false;  // signed out, with a server
  router->refresh();
  EXPECT_EQ(router->currentLocation(), "/login");

  state.signedIn = true;  // no business yet
  router->refresh();
  EXPECT_EQ(router->currentLocation(), "/businesses");
  QPointer<QWidget> list = router->currentPage();
  const auto seen = locations.size();
  router->refresh();  // nothing changed: the page stays as it is
  EXPECT_EQ(router->currentPage(), list.data());
  EXPECT_EQ(locations.size(), seen);

  // A push that the redirect refuses becomes a go to where the redirect leads.
  std::vector<QVariant> results;
  router->push("/settings", [&](const QVariant& result) { results.push_back(result); });
  EXPECT_EQ(router->currentLocation(), "/businesses");
  EXPECT_FALSE(router->canPop());
  flush();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].isValid());

  state.businessSelected = true;
  router->go("/settings/members");
  EXPECT_EQ(router->currentBranch(), 5);
  EXPECT_EQ(pageName(), "MembersScreen");

  state.mustChangePassword = true;
  router->refresh();
  EXPECT_EQ(router->currentLocation(), "/change-password");
  EXPECT_EQ(router->shell(), nullptr) << "a top-level go leaves the shell";
  // goBranch asks the redirect too.
  router->goBranch(0);
  EXPECT_EQ(router->currentLocation(), "/change-password");
}

TEST_F(RouterTest, RedirectChainsStopAfterTheLimit) {
  registerScreens();
  struct Case {
    int hops;
    bool fails;
  };
  for (const Case c : {Case{1, false}, Case{Router::kRedirectLimit, false},
                       Case{Router::kRedirectLimit + 1, true}}) {
    SCOPED_TRACE(c.hops);
    // "/hop/0" -> "/hop/1" -> ... -> "/businesses": `hops` redirects in a row.
    router->setRedirect([hops = c.hops](const QString& location) -> std::optional<QString> {
      if (!location.startsWith("/hop/")) return std::nullopt;
      const int n = location.mid(5).toInt();
      return n + 1 < hops ? QString("/hop/%1").arg(n + 1) : QString("/businesses");
    });
    int exceeded = 0;
    auto connection = QObject::connect(router.get(), &Router::redirectLimitExceeded,
                                       [&](const QString& location) {
                                         EXPECT_EQ(location, "/hop/0");
                                         ++exceeded;
                                       });
    router->go("/hop/0");
    QObject::disconnect(connection);
    EXPECT_EQ(exceeded, c.fails ? 1 : 0);
    EXPECT_EQ(router->currentLocation(), c.fails ? "/hop/0" : "/businesses");
    EXPECT_EQ(pageName(), c.fails ? "router.redirectLoop" : "BusinessSelectionScreen");
  }

  // A true loop asks the redirect once, then once per redirect allowed, and stops.
  bool looping = true;
  int calls = 0;
  router->setRedirect([&](const QString& location) -> std::optional<QString> {
    ++calls;
    if (!looping) return std::nullopt;
    return location == "/login" ? QString("/register") : QString("/login");
  });
  router->go("/login");
  EXPECT_EQ(calls, Router::kRedirectLimit + 1);
  EXPECT_EQ(pageName(), "router.redirectLoop");
  auto* message = router->currentPage()->findChild<QLabel*>("router.message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text().toStdString(),
            tr(lookupAppLocalizations("en"), texts::router::redirectLoopMessage,
               {{"location", isolated("/login")}}));

  // A refresh that still loops keeps the error page; once the loop is gone it tries again.
  QPointer<QWidget> error = router->currentPage();
  router->refresh();
  EXPECT_EQ(router->currentPage(), error.data());
  looping = false;
  router->refresh();
  EXPECT_EQ(pageName(), "LoginScreen");
  EXPECT_EQ(router->currentLocation(), "/login");
}

TEST_F(RouterTest, EachBranchKeepsItsStackAcrossSwitches) {
  registerScreens();
  router->show();
  router->go("/dashboard");
  ASSERT_EQ(shells.size(), 1u);
  FakeShell* shell = shells[0];
  EXPECT_EQ(router->shell(), shell);
  EXPECT_EQ(shell->views_.size(), 6);
  EXPECT_EQ(shell->branchCalls, std::vector<int>{0});
  router->push("/dashboard/day");
  QPointer<QWidget> day = router->currentPage();
  EXPECT_TRUE(pageIsVisible());

  router->goBranch(1);  // never visited: its first route
  EXPECT_EQ(router->currentLocation(), "/customers");
  EXPECT_EQ(router->currentBranch(), 1);
  EXPECT_TRUE(pageIsVisible());
  QPointer<QWidget> customers = router->currentPage();
  router->push("/customers/c1/payment?correct=t9");
  QPointer<QWidget> payment = router->currentPage();

  router->goBranch(0);
  EXPECT_EQ(router->currentLocation(), "/dashboard/day");
  EXPECT_EQ(router->currentPage(), day.data());
  EXPECT_TRUE(pageIsVisible());
  router->pop();
  EXPECT_EQ(router->currentLocation(), "/dashboard");
  router->goBranch(1);
  EXPECT_EQ(router->currentLocation(), "/customers/c1/payment?correct=t9");
  EXPECT_EQ(router->currentPage(), payment.data());
  EXPECT_TRUE(pageIsVisible());

  // The current tab again: back to its first page, which is kept.
  router->goBranch(1, true);
  flush();
  EXPECT_EQ(router->currentLocation(), "/customers");
  EXPECT_EQ(router->currentPage(), customers.data());
  EXPECT_TRUE(payment.isNull());

  // go to another branch switches to it and leaves the other stacks alone.
  router->push("/customers/c2");
  QPointer<QWidget> c2 = router->currentPage();
  router->go("/settings/backup");
  EXPECT_EQ(router->currentBranch(), 5);
  router->goBranch(1);
  EXPECT_EQ(router->currentPage(), c2.data());
  // go within the current branch replaces only that branch's stack (its first page is kept
  // hidden: see the next test).
  router->go("/customers/c3");
  flush();
  EXPECT_TRUE(c2.isNull());
  ASSERT_FALSE(customers.isNull());
  EXPECT_FALSE(customers->isVisibleTo(router.get()));
  EXPECT_FALSE(router->canPop());
  router->goBranch(5);
  EXPECT_EQ(router->currentLocation(), "/settings/backup");
  EXPECT_EQ(shell->branchCalls, (std::vector<int>{0, 1, 0, 1, 5, 1, 5}));

  // A top-level page over the shell keeps it; popping returns to the same branch.
  router->push("/businesses/new");
  EXPECT_EQ(router->currentBranch(), kNoBranch);
  EXPECT_EQ(pageName(), "CreateBusinessScreen");
  router->pop();
  EXPECT_EQ(router->currentLocation(), "/settings/backup");
  EXPECT_EQ(shells.size(), 1u) << "one shell for all of it";

  // Leaving the shell deletes it with every branch page; coming back starts fresh.
  QPointer<QWidget> shellAlive = shell;
  router->go("/businesses");
  flush();
  EXPECT_TRUE(shellAlive.isNull());
  EXPECT_TRUE(day.isNull());
  EXPECT_TRUE(customers.isNull()) << "a kept first page goes with its shell";
  router->go("/customers");
  ASSERT_EQ(shells.size(), 2u);
  EXPECT_EQ(shells[1]->branchCalls, std::vector<int>{1});
  router->goBranch(0);
  EXPECT_EQ(router->currentLocation(), "/dashboard");
}

// Counts the events of some types that reach an object after it is watched.
class EventCounter : public QObject {
 public:
  explicit EventCounter(std::set<QEvent::Type> types) : types_(std::move(types)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (types_.count(event->type()) > 0) ++count;
    return QObject::eventFilter(watched, event);
  }
  int count = 0;

 private:
  std::set<QEvent::Type> types_;
};

TEST_F(RouterTest, ABranchPageIsMadeInsideItsBranchViewOnceTheShellIsThere) {
  registerScreens({"DayReportScreen"});
  // A page made as its request asks: inside the parent given, watched from then on for being
  // moved or styled again.
  EventCounter moved({QEvent::ParentChange, QEvent::StyleChange});
  router->registerPage("DayReportScreen", [&](const PageRequest& request) -> QWidget* {
    requests.push_back(request);
    auto* page = new QLabel(request.location, request.parent);
    page->setObjectName("DayReportScreen");
    page->installEventFilter(&moved);
    return page;
  });
  router->show();
  router->go("/dashboard");
  ASSERT_EQ(shells.size(), 1u);
  const QList<QWidget*>& views = shells[0]->views_;
  EXPECT_EQ(requests.back().parent, nullptr) << "the shell is made after the first page";

  struct Step {
    const char* location;
    bool push;
    int view;  // the branch view given as parent, or -1 for none
  };
  const Step steps[] = {{"/dashboard/day", true, 0},
                        {"/customers/c1", false, 1},
                        {"/transactions", false, 3},
                        {"/businesses/new", true, -1},  // a top-level page: no branch view
                        {"/dashboard/day", false, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.location);
    if (step.push) {
      router->push(step.location);
    } else {
      router->go(step.location);
    }
    flush();
    ASSERT_EQ(router->currentLocation(), step.location);
    QWidget* expected = step.view < 0 ? nullptr : views.at(step.view);
    EXPECT_EQ(requests.back().parent, expected);
    if (expected != nullptr) {
      EXPECT_EQ(router->currentPage()->parentWidget(), expected);
    }
    EXPECT_TRUE(pageIsVisible());
  }
  EXPECT_EQ(moved.count, 0) << "a page made in its view is neither moved nor styled again";
}

TEST_F(RouterTest, APageThatLeavesIsNotPaintedOverThePageShownInItsPlace) {
  // A page taken off the stack is deleted from the event loop; by then the page shown in its
  // place (in the same branch view) has had its first paint, and must not get a second one.
  registerScreens();
  const auto settled = [](std::function<void()> step) {
    return [step] {
      step();
      flush();
    };
  };
  Router& r = *router;
  const struct {
    const char* name;
    std::function<void()> away;  // from the dashboard, settled
    std::function<void()> back;  // to the dashboard again
  } cases[] = {
      {"pop", settled([&] { r.push("/dashboard/day"); }), [&] { r.pop(); }},
      {"go to the kept first page", settled([&] { r.go("/dashboard/day"); }),
       [&] { r.go("/dashboard"); }},
      {"tab switch", settled([&] {
         r.go("/dashboard/day");
         flush();
         r.go("/customers");
       }),
       [&] { r.go("/dashboard"); }},
  };
  router->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(router.get()));
  router->go("/dashboard");
  layOutShell();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    router->go("/dashboard");
    flush();
    QPointer<QWidget> dashboard = router->currentPage();
    c.away();
    ASSERT_TRUE(dashboard);
    ASSERT_NE(router->currentPage(), dashboard.data());
    EventCounter paints({QEvent::Paint});
    dashboard->installEventFilter(&paints);
    c.back();
    flush();
    flush();
    ASSERT_EQ(router->currentPage(), dashboard.data());
    EXPECT_EQ(paints.count, 1);
    dashboard->removeEventFilter(&paints);
  }
}

// Records, for each paint of `watched`, whether `other` was still there.
class PaintWitness : public QObject {
 public:
  explicit PaintWitness(QPointer<QWidget> other) : other_(std::move(other)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) otherAlive.push_back(!other_.isNull());
    return QObject::eventFilter(watched, event);
  }
  std::vector<bool> otherAlive;

 private:
  QPointer<QWidget> other_;
};

TEST_F(RouterTest, APageThatLeavesIsHiddenAtOnceAndDeletedAfterThePaintOfItsReplacement) {
  registerScreens();
  Router& r = *router;
  const struct {
    const char* name;
    std::function<void()> away;  // from a settled "/customers/c1"
  } cases[] = {
      {"go within the branch", [&] { r.go("/customers/c1/payment"); }},
      {"pop", [&] { r.pop(); }},
      {"go to a top-level page, the shell leaving", [&] { r.go("/businesses"); }},
  };
  router->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(router.get()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    router->go("/customers");
    layOutShell();
    router->push("/customers/c1");
    flush();
    flush();
    QPointer<QWidget> left = router->currentPage();
    ASSERT_TRUE(left);
    auto* view = qobject_cast<QStackedWidget*>(left->parentWidget());
    ASSERT_NE(view, nullptr);
    EventCounter leftEvents({QEvent::Paint, QEvent::Show});
    left->installEventFilter(&leftEvents);
    // The branch's first page, below in the same view: its view must not show it meanwhile.
    QWidget* customers = view->widget(0);
    EventCounter shown({QEvent::Show});
    customers->installEventFilter(&shown);

    c.away();
    customers->removeEventFilter(&shown);
    ASSERT_NE(router->currentPage(), left.data());
    ASSERT_TRUE(left) << "not deleted before the paint of what replaces it";
    EXPECT_FALSE(left->isVisible());
    EXPECT_EQ(view->indexOf(left), -1) << "out of its view once the navigation is over";
    EXPECT_EQ(shown.count, c.name == std::string("pop") ? 1 : 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(left) << "nothing deletes it before the window's paint";

    PaintWitness witness(left);
    router->currentPage()->installEventFilter(&witness);
    flush();
    flush();
    EXPECT_TRUE(left.isNull()) << "deleted after the paint";
    ASSERT_FALSE(witness.otherAlive.empty()) << "the page shown was painted";
    EXPECT_TRUE(witness.otherAlive.front()) << "its first paint came before the deletion";
    EXPECT_EQ(leftEvents.count, 0) << "a page that left is neither shown nor painted again";
    router->currentPage()->removeEventFilter(&witness);
  }

  // Outside a shown window a page that leaves goes from the event loop, as before.
  router->hide();
  router->go("/customers");
  router->push("/customers/c1");
  flush();
  QPointer<QWidget> hidden = router->currentPage();
  router->pop();
  flush();
  EXPECT_TRUE(hidden.isNull());
}

TEST_F(RouterTest, WidgetsShownWhileAPaintIsAskedForArePaintedOnce) {
  // A page that shows part of itself later (a form whose list arrives): the part is shown from an
  // event handled while the window's paint is already asked for, the way an answer of the
  // database comes in. Qt posts an update for each widget shown; they join that paint.
  registerScreens({"DashboardScreen"});
  QPointer<QWidget> late;
  router->registerPage("DashboardScreen", [&](const PageRequest& request) -> QWidget* {
    auto* page = new QWidget(request.parent);
    page->setObjectName("DashboardScreen");
    late = new QWidget(page);
    late->setGeometry(0, 0, 200, 100);
    new QLabel(QStringLiteral("one"), late);
    late->hide();
    return page;
  });
  router->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(router.get()));
  router->go("/dashboard");
  layOutShell();
  flush();
  flush();
  ASSERT_TRUE(late);
  auto* label = late->findChild<QLabel*>();
  EventCounter paints({QEvent::Paint});
  label->installEventFilter(&paints);

  router->currentPage()->update();  // the paint asked for first
  QMetaObject::invokeMethod(late.data(), [&] { late->show(); }, Qt::QueuedConnection);
  QCoreApplication::sendPostedEvents();
  flush();
  flush();
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(paints.count, 1);
}

// A page that shows a value of a real state container and follows it while it lives, with a
// field to hold the focus.
class FollowingPage : public QWidget {
 public:
  FollowingPage(StateContainer& container, const StateProvider<int>& figure, QWidget* parent)
      : QWidget(parent), label(new QLabel(this)), field(new QLineEdit(this)) {
    field->move(0, 40);
    subscription_ = container.listen(
        figure, [this](int value) { label->setText(QString::number(value)); },
        ListenOptions{.fireImmediately = true, .onError = {}});
  }
  QLabel* label;
  QLineEdit* field;

 private:
  Subscription subscription_;
};

TEST_F(RouterTest, ABranchFirstPageComesBackAsItWasLeftAndShowsWhatChangedMeanwhile) {
  registerScreens({"DashboardScreen"});
  StateContainer container;
  const StateProvider<int> figure{1, "figure"};
  int made = 0;
  router->registerPage("DashboardScreen", [&](const PageRequest& request) -> QWidget* {
    ++made;
    auto* page = new FollowingPage(container, figure, request.parent);
    page->setObjectName("DashboardScreen");
    return page;
  });
  router->show();
  QApplication::setActiveWindow(router.get());
  router->go("/dashboard");
  auto* first = dynamic_cast<FollowingPage*>(router->currentPage());
  ASSERT_NE(first, nullptr);
  QPointer<QWidget> home = first;
  first->field->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), first->field);

  // Replaced by a go within its branch (a card's link) and from another branch; each time the
  // figure changes while the page is away, and each go back shows the same page with the new
  // figure and the focus where it was.
  struct Away {
    const char* location;
    int branch;
  };
  int value = 1;
  for (const Away& away :
       {Away{"/dashboard/day", 0}, Away{"/transactions/t1", 3}, Away{"/dashboard/search", 0}}) {
    SCOPED_TRACE(away.location);
    router->go(away.location);
    flush();
    EXPECT_EQ(router->currentBranch(), away.branch);
    ASSERT_FALSE(home.isNull());
    EXPECT_FALSE(home->isVisibleTo(router.get()));
    container.read(figure.notifier())->set(++value);
    router->go("/dashboard");
    flush();
    EXPECT_EQ(router->currentPage(), home.data());
    EXPECT_TRUE(pageIsVisible());
    EXPECT_EQ(first->label->text(), QString::number(value));
    EXPECT_EQ(QApplication::focusWidget(), first->field);
    EXPECT_FALSE(router->canPop());
    EXPECT_EQ(locations.back(), "/dashboard");
  }
  EXPECT_EQ(made, 1);

  // The rail to the destination shown brings back the kept page, and a go to the location it
  // is at keeps it.
  router->go("/dashboard/day");
  router->goBranch(0, true);
  EXPECT_EQ(router->currentPage(), home.data());
  router->go("/dashboard");
  EXPECT_EQ(router->currentPage(), home.data());
  EXPECT_EQ(made, 1);

  // A pushed page above it answers its pusher as always, and a push of the first route makes a
  // page of its own, whose pusher gets no result when a go replaces it.
  std::vector<QVariant> results;
  auto record = [&](const QVariant& result) { results.push_back(result); };
  router->push("/dashboard/day", record);
  router->pop(QVariant(7));
  router->push("/dashboard", record);
  QPointer<QWidget> pushed = router->currentPage();
  EXPECT_NE(pushed.data(), home.data());
  EXPECT_EQ(made, 2);
  router->go("/dashboard/day");
  flush();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], QVariant(7));
  EXPECT_FALSE(results[1].isValid());
  // Of the two pages of "/dashboard" the one at the bottom of the stack is kept; the other goes.
  EXPECT_TRUE(pushed.isNull());
  router->go("/dashboard");
  EXPECT_EQ(router->currentPage(), home.data());
  EXPECT_EQ(made, 2);

  // A first route with a query is another location: made anew.
  router->go("/dashboard/day");
  router->go("/dashboard?x=1");
  EXPECT_EQ(made, 3);
  EXPECT_NE(router->currentPage(), home.data());
}

TEST_F(RouterTest, APreparedPageIsShownByTheNextNavigationToItsLocationAndGoesWithAnyOther) {
  registerScreens();
  router->setRedirect([](const QString& location) -> std::optional<QString> {
    if (location == "/customers/c9/payment") return QString("/customers/c9");
    return std::nullopt;
  });
  router->show();
  router->go("/customers/c1");
  flush();
  layOutShell();
  QWidget* customer = router->currentPage();
  const QList<QWidget*>& views = shells.at(0)->views_;

  // Made at once, in its branch's view, hidden; the page shown stays.
  router->prepare("/customers/c1/payment");
  QPointer<QWidget> prepared = router->preparedPage();
  ASSERT_FALSE(prepared.isNull());
  EXPECT_EQ(requests.back().location, "/customers/c1/payment");
  EXPECT_EQ(requests.back().parent, views.at(1));
  EXPECT_EQ(prepared->parentWidget(), views.at(1));
  EXPECT_FALSE(prepared->isVisibleTo(router.get()));
  EXPECT_EQ(router->currentPage(), customer);
  EXPECT_EQ(router->currentLocation(), "/customers/c1");

  // A go (or a push) to exactly its location shows it instead of making a page.
  const std::size_t made = requests.size();
  router->go("/customers/c1/payment");
  flush();
  EXPECT_EQ(router->currentPage(), prepared.data());
  EXPECT_EQ(requests.size(), made);
  EXPECT_TRUE(pageIsVisible());
  EXPECT_EQ(router->preparedPage(), nullptr);
  EXPECT_EQ(locations.back(), "/customers/c1/payment");
  router->go("/customers/c1");
  router->prepare("/customers/c1/payment");
  prepared = router->preparedPage();
  router->push("/customers/c1/payment");
  EXPECT_EQ(router->currentPage(), prepared.data());
  EXPECT_TRUE(router->canPop());

  // Any other navigation deletes it, as does the next prepare and the shell leaving.
  struct Other {
    const char* what;
    std::function<void()> step;
  };
  const Other others[] = {
      {"a go elsewhere", [&] { router->go("/transactions"); }},
      {"a go with another query", [&] { router->go("/customers/c1/payment?correct=t1"); }},
      {"a pop", [&] { router->pop(); }},
      {"a branch switch", [&] { router->goBranch(0); }},
      {"another prepare", [&] { router->prepare("/customers/c1/edit"); }},
      {"the shell leaving", [&] { router->go("/businesses"); }},
  };
  for (const Other& other : others) {
    SCOPED_TRACE(other.what);
    router->go("/customers/c1");
    router->push("/customers/c1/edit");
    router->prepare("/customers/c1/payment");
    prepared = router->preparedPage();
    ASSERT_FALSE(prepared.isNull());
    other.step();
    flush();
    EXPECT_TRUE(prepared.isNull());
    EXPECT_NE(router->currentPage(), nullptr);
    EXPECT_TRUE(pageIsVisible());
  }

  // Nothing is made for a location that is redirected, shown, of no branch or of no route.
  router->go("/customers/c1");
  for (const char* location :
       {"/customers/c9/payment", "/customers/c1", "/businesses/new", "/no/such/place"}) {
    SCOPED_TRACE(location);
    const std::size_t before = requests.size();
    router->prepare(location);
    EXPECT_EQ(router->preparedPage(), nullptr);
    EXPECT_EQ(requests.size(), before);
  }
}

TEST_F(RouterTest, PopAtTheFirstPageOfABranchLeavesTheShell) {
  registerScreens();
  router->go("/businesses");
  std::vector<QVariant> results;
  router->push("/transactions/t1", [&](const QVariant& result) { results.push_back(result); });
  ASSERT_NE(router->shell(), nullptr);
  EXPECT_EQ(router->currentBranch(), 3);
  EXPECT_TRUE(router->canPop());
  router->pop(QVariant(true));
  flush();
  EXPECT_EQ(router->currentLocation(), "/businesses");
  EXPECT_EQ(router->shell(), nullptr);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].toBool());
}

TEST_F(RouterTest, PathAndQueryParametersReachThePageFactory) {
  registerScreens();
  struct Case {
    const char* location;
    const char* screen;
    std::map<std::string, std::string> path;
    std::map<std::string, std::string> query;
  };
  const Case cases[] = {
      {"/customers/abc/payment?correct=t1&other=z",
       "PaymentFormScreen",
       {{"id", "abc"}},
       {{"correct", "t1"}}},
      {"/suppliers/s%2F1/purchase", "OperationFormScreen", {{"id", "s/1"}}, {}},
      {"/transactions/invoice?customer=p%20q", "InvoiceFormScreen", {}, {{"customer", "p q"}}},
      {"/reports/balance-sheet?party=7",
       "ReportViewerScreen",
       {{"kind", "balance-sheet"}},
       {{"party", "7"}}},
      {"/settings/currencies/USD", "ExchangeRatesScreen", {{"code", "USD"}}, {}},
      {"/businesses/new", "CreateBusinessScreen", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    router->go(c.location);
    ASSERT_FALSE(requests.empty());
    const PageRequest& request = requests.back();
    EXPECT_EQ(request.location, c.location);
    EXPECT_EQ(request.match.route->screen, c.screen);
    EXPECT_EQ(request.match.pathParameters, c.path);
    EXPECT_EQ(request.match.queryParameters, c.query);
    EXPECT_EQ(pageName(), c.screen);
  }
  router->go("/transactions/new/expense");
  EXPECT_EQ(requests.back().match.operationKind, OperationKind::expense);
  router->push("/suppliers/s9/purchase");
  EXPECT_EQ(requests.back().match.operationKind, OperationKind::purchase);
  EXPECT_EQ(requests.back().match.route->partyKind, std::nullopt);
}

TEST_F(RouterTest, UnknownLocationsShowNotFound) {
  registerScreens();
  for (const char* location :
       {"/nope", "/customers/a/b/c", "customers", "/reports/%zz", "", "/<b>x</b>"}) {
    SCOPED_TRACE(location);
    router->go(location);
    EXPECT_EQ(pageName(), "router.notFound");
    EXPECT_EQ(router->currentLocation(), location);
    auto* message = router->currentPage()->findChild<QLabel*>("router.message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text().toStdString(),
              tr(lookupAppLocalizations("en"), texts::router::notFoundMessage,
                 {{"location", isolated(location)}}));
  }

  // Pushed, it can be popped; the language follows the router's localizations.
  router->go("/businesses");
  router->push("/businesses/nowhere");
  EXPECT_EQ(pageName(), "router.notFound");
  router->setLocalizations(lookupAppLocalizations("fa"));
  auto* title = router->currentPage()->findChild<QLabel*>("router.title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text().toStdString(), texts::router::notFoundTitle.fa);
  router->pop();
  EXPECT_EQ(router->currentLocation(), "/businesses");

  // Its button leads to the start page.
  router->go("/nope");
  auto* toStart = router->currentPage()->findChild<QPushButton*>("router.toStart");
  ASSERT_NE(toStart, nullptr);
  toStart->click();
  EXPECT_EQ(router->currentLocation(), "/");
}

TEST_F(RouterTest, AScreenWithoutAPageShowsAPlaceholderWithItsName) {
  registerScreens({"DevicesScreen"});
  router->go("/settings/devices");
  EXPECT_EQ(router->currentBranch(), 5);
  EXPECT_EQ(pageName(), "router.placeholder");
  auto* message = router->currentPage()->findChild<QLabel*>("router.message");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->text().contains("DevicesScreen"));

  EXPECT_THROW(router->registerPage("NoSuchScreen", [](const PageRequest&) { return nullptr; }),
               std::invalid_argument);
  // A factory that makes nothing falls back to the placeholder too.
  router->registerPage("DevicesScreen", [](const PageRequest&) -> QWidget* { return nullptr; });
  router->go("/settings/devices");
  EXPECT_EQ(pageName(), "router.placeholder");
}

TEST_F(RouterTest, NavigationAskedForDuringANavigationRunsAfterIt) {
  registerScreens({"SplashScreen"});
  // A page that navigates while it is being built, and a redirect that is asked meanwhile.
  router->registerPage("SplashScreen", [this](const PageRequest&) -> QWidget* {
    router->go("/welcome");
    EXPECT_EQ(router->currentLocation(), "") << "the first navigation has not finished";
    auto* page = new QLabel("splash");
    page->setObjectName("SplashScreen");
    return page;
  });
  router->go("/");
  EXPECT_EQ(router->currentLocation(), "/welcome");
  EXPECT_EQ(locations, (std::vector<QString>{"/", "/welcome"}));

  // A slot of locationChanged that navigates.
  auto connection =
      QObject::connect(router.get(), &Router::locationChanged, [this](const QString& location) {
        if (location == "/login") router->push("/register");
      });
  router->go("/login");
  QObject::disconnect(connection);
  EXPECT_EQ(router->currentLocation(), "/register");
  EXPECT_TRUE(router->canPop());
}

}  // namespace
}  // namespace quenvar
