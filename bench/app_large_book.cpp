// The whole application on generated device-mode books of 10,000, 100,000 and (on request)
// 1,000,000 transactions, driven through its pages as a person would, with the time of each step
// and the process's resident memory after it. A table, not a Google Benchmark: every step runs
// once per book, in this order, each in a process of its own per book size (so that the memory of
// one size says nothing about the other's):
//
//   start-up             from opening the book (database open, settings read) to the dashboard
//                        settled: the router on "/dashboard", no busy indicator left, painted
//   customer page        "/customers/<busiest customer>" to its first statement rows painted; then
//                        the statement's steps as the transaction list's below (the whole
//                        statement scrolled through)
//   transactions         "/transactions" to its first page of rows painted; then a jump to the
//                        middle and to the end of the list, one screen of scrolling from the top,
//                        and the first 100,000 rows scrolled through a screen at a time (the
//                        resident memory after it beside the memory before)
//   search (text)        "/dashboard/search", a word of the descriptions typed, the debounce
//                        fired: to the results painted (the debounce's own 300 ms not counted)
//   search (amount)      the same with an amount
//   day report           "/dashboard/day" (today: outside the book, so empty) settled
//   day report, busy day the busiest day of the book chosen on it, to its rows painted
//   lists and tabs       "/customers", "/suppliers" (each to its first rows painted), the cash
//                        accounts' list and the reports tab, each settled
//   dashboard on return  back to "/dashboard" from another tab, settled
//   payment form         "/customers/<busiest customer>/payment" from the dashboard to every open
//                        item of the customer listed with its allocation (made on the spot)
//   customer page again  the busiest customer's page a second time (a repeat visit)
//   payment form again   the same from the customer's page after a second and a half on it, as a
//                        person reads it first (the page makes the form meanwhile)
//
// "Settled" means what page_readiness.h means (no spinner nor endless progress bar shown on the
// page the router shows) with the step's own widgets present; the step's time is taken on the
// first such turn of the event loop, a few more confirm it, then the window is painted
// synchronously and that painting is added. Memory is VmRSS of /proc/self/status (with its
// anonymous and file parts: the book is memory-mapped, so the pages of it that a step reads count
// as the process's file-backed memory), beside the number of widgets alive in the window.
//
// The application is started as the entry point starts it (fonts, language and theme, then
// startApplication, the root made by the application library and its view in a 1280x800 window
// on the offscreen platform) over a working copy of the cached book of engine_book.h, whose
// business is selected and whose owner is named, in Dari unless --lang says otherwise; the app
// lock reads an empty secure storage kept in memory (off). With "--earlier" two further processes
// measure the start-up of the same book as an earlier build left it (the cached book as it is:
// the parts of the stored figures that build did not know are built by the first open) and
// without any stored figures (a restored backup: all of them are built), each with the share
// of preparing the book told and the longest wait between two turns of the event loop meanwhile.
//
//   bench_app_large_book                           10k and 100k
//   bench_app_large_book --size=1000000            one size (repeat, or a list: --size=10000,1e6)
//   bench_app_large_book --lang=en --earlier       English pages; the books to prepare as well
//   bench_app_large_book --without-customer-page   the other steps without that page's widgets
//   bench_app_large_book --walk=0                  no scrolling through the lists (a profile)
//   bench_app_large_book --open-items-grace=5000   the payment form's wait for its open items in
//                                                  ms (a profile: under valgrind their read takes
//                                                  longer than the usual 100 ms, and the form would
//                                                  show without them)
//
// Books are written on first use into the temporary folder (TMPDIR) and kept: 1,000,000 takes
// minutes and about 2 GB, plus as much for the working copy. Every wait has a limit (kPatience,
// kStartPatience); a step that fails or never settles is reported as such and ends that size's run.
// Given a --benchmark_filter (scripts/bench.sh passes its filter to every program), it runs only
// when the filter matches "BM_AppLargeBook".
#include "engine_book.h"

#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/page_readiness.h"
#include "app/screens/quenvar_app.h"
#include "dashboard/screens/dashboard_screen.h"
#include "dashboard/screens/day_report_screen.h"
#include "ledger/screens/cash/cash_accounts_screen.h"
#include "ledger/screens/parties/parties_screen.h"
#include "database/derived_tables.h"
#include "ledger/screens/entry_forms/payment_form_screen.h"
#include "ledger/screens/entry_forms/payment_open_items.h"
#include "ledger/screens/parties/party_detail_screen.h"
#include "ledger/screens/parties/party_row.h"
#include "ledger/screens/transactions/search_screen.h"
#include "ledger/screens/transactions/transactions_screen.h"
#include "reports/screens/reports_screens.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "services/settings_repository.h"
#include "support/in_memory_secure_storage.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/row_delegate.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/quenvar_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quenvar;

// The longest a step may take before the run gives up on it; start-up may take longer (an
// earlier build's book at 1,000,000 has its figures built first).
constexpr auto kPatience = std::chrono::minutes(5);
constexpr auto kStartPatience = std::chrono::minutes(30);
// Turns of the event loop in a row without a busy indicator before a page counts as settled.
constexpr int kQuietTurns = 5;
// Rows of the transaction list scrolled through, a screen at a time, for the memory figure
// (--walk=N: another number; 0 leaves the scrolling out, for a profile of the other steps).
int rowsWalked = 100'000;
constexpr const char* kSearchWord = "Saffron";
constexpr const char* kSearchAmount = "1250";

// ---- memory ------------------------------------------------------------------------------------

struct Memory {
  long rssKb = 0, anonKb = 0, fileKb = 0, peakKb = 0;
};

Memory memoryNow() {
  Memory memory;
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return memory;
  for (const QByteArray& line : status.readAll().split('\n')) {
    const auto value = [&line] { return line.simplified().split(' ').value(1).toLong(); };
    if (line.startsWith("VmRSS:")) memory.rssKb = value();
    if (line.startsWith("RssAnon:")) memory.anonKb = value();
    if (line.startsWith("RssFile:")) memory.fileKb = value();
    if (line.startsWith("VmHWM:")) memory.peakKb = value();
  }
  return memory;
}

// ---- waiting -----------------------------------------------------------------------------------

void runPending() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The shown page's widget of type T (the page itself or inside it), or null.
template <typename T>
T* pageOf(const Router* router) {
  QWidget* page = router != nullptr ? router->currentPage() : nullptr;
  if (page == nullptr) return nullptr;
  if (auto* self = qobject_cast<T*>(page)) return self;
  return page->findChild<T*>();
}

// How many widgets under `scope` have a name that `pattern` matches whole.
int countNamed(const QWidget* scope, const QString& pattern) {
  if (scope == nullptr) return 0;
  const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
  int count = 0;
  for (const QWidget* child : scope->findChildren<QWidget*>()) {
    if (expression.match(child->objectName()).hasMatch()) ++count;
  }
  return count;
}

// Whether a widget under `scope` has a name that begins with `prefix`; stops at the first.
bool hasNamed(const QObject* scope, const QString& prefix) {
  for (const QObject* child : scope->children()) {
    if (child->isWidgetType() && child->objectName().startsWith(prefix)) return true;
    if (hasNamed(child, prefix)) return true;
  }
  return false;
}

// ---- one book ----------------------------------------------------------------------------------

// CPU time of the calling thread (the UI thread), in nanoseconds.
qint64 threadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Row {
  std::string step;
  double ms = -1;  // negative: the step failed
  double cpuMs = 0;  // the UI thread's CPU time over the step
  Memory memory;
  std::string note;
  long widgets = 0;  // alive in the window after the step
};

class BookRun {
 public:
  explicit BookRun(bench::Book book) : book_(std::move(book)) {}
  ~BookRun() {
    window_.reset();
    root_.reset();
    runPending();
  }

  std::vector<Row> rows;

  // Every step in order; stops at the first that fails.
  void all(bool startOnly, bool withCustomerPage) {
    row("before start-up", 0, {});
    if (!start()) return;
    if (startOnly) return;
    if (withCustomerPage && !customerPage()) return;
    if (!transactions()) return;
    if (!search("search (text \"" + std::string(kSearchWord) + "\")", kSearchWord)) return;
    if (!search("search (amount " + std::string(kSearchAmount) + ")", kSearchAmount)) return;
    if (!dayReport()) return;
    if (!customersList()) return;
    if (!suppliersList()) return;
    if (!page<CashAccountsScreen>("cash accounts list",
                                  QStringLiteral("/settings/cash-accounts"))) {
      return;
    }
    if (!page<ReportsScreen>("reports tab", QStringLiteral("/reports"))) return;
    if (!page<DashboardScreen>("dashboard on return", QStringLiteral("/dashboard"))) return;
    // Opened where no page made it ahead (a correction's link opens it so): made on the spot.
    if (!paymentForm("payment form from the dashboard, open items shown")) return;
    if (!withCustomerPage) return;
    if (!customerPage("customer page again, first statement rows", false)) return;
    // A person reads the customer's page before pressing "Receive payment"; it makes the form
    // meanwhile.
    readPage(std::chrono::milliseconds(PartyDetailScreen::kPreparePaymentMs + 500));
    paymentForm("payment form from the customer's page, open items shown");
  }

 private:
  void row(const std::string& step, double ms, const std::string& note) {
    rows.push_back(Row{step, ms, cpuMs_, memoryNow(), note, widgetCount()});
    cpuMs_ = 0;
  }
  bool failed(const std::string& step, const std::string& why) {
    rows.push_back(Row{step, -1, 0, memoryNow(), why, widgetCount()});
    return false;
  }
  long widgetCount() const {
    return window_ ? static_cast<long>(window_->findChildren<QWidget*>().size()) : 0;
  }
  // Starts the clock of a step.
  void begin() {
    timer_.restart();
    cpuStart_ = threadCpuNs();
  }

  // Runs events until `ready` holds and the page shown has no busy indicator on kQuietTurns turns
  // in a row; false when `patience` passed first. While not ready it sleeps until the next event
  // (the database worker's answers are events). The step's time is taken on the first of those
  // quiet turns: the turns after it only confirm that nothing more was coming.
  bool settle(const std::function<bool()>& ready,
              std::chrono::steady_clock::duration patience = kPatience) {
    const auto limit = std::chrono::steady_clock::now() + patience;
    // A wait for the next event sleeps until one comes; this wakes it at least every 10 ms, so the
    // patience is kept. (processEvents with a time limit does not sleep: it returns at once when
    // nothing is pending, and a loop around it spins, its spinning counted as the step's CPU.)
    QTimer wake;
    wake.start(10);
    int quiet = 0;
    while (quiet < kQuietTurns) {
      if (std::chrono::steady_clock::now() > limit) return false;
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (ready() && !pageBusy(shownPage())) {
        if (quiet++ == 0) settledAt_ = timer_.nsecsElapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
      } else {
        quiet = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      }
    }
    return true;
  }

  // Paints what the window still has to paint; gives the step's milliseconds: to the settled
  // page, and that painting. The page's own paints came while it settled, as the event loop
  // gives them to a person (a paint asked for is a posted event that the settling delivers);
  // what is left is a paint asked for after the last of them. (A forced repaint of the whole
  // window here painted every widget once more, a paint nobody waits for: 3-6 million
  // instructions of each step.)
  double painted() {
    QElapsedTimer painting;
    painting.start();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    QCoreApplication::sendPostedEvents(window_.get(), QEvent::UpdateRequest);
    cpuMs_ = static_cast<double>(threadCpuNs() - cpuStart_) / 1e6;
    return static_cast<double>(settledAt_ + painting.nsecsElapsed()) / 1e6;
  }

  // The page the router shows (the other branches' pages are hidden and not looked at), or the
  // whole window before there is one.
  QWidget* shownPage() const {
    QWidget* page = router() != nullptr ? router()->currentPage() : nullptr;
    return page != nullptr ? page : window_.get();
  }

  Router* router() const {
    return view_ != nullptr && view_->app() ? view_->app()->router() : nullptr;
  }
  bool at(const QString& location) const {
    return router() != nullptr && router()->currentLocation() == location;
  }

  bool start() {
    // As the entry point: fonts, the start language and theme before anything is read.
    loadBundledFonts();
    applyLanguage(AppLanguage::dari);
    applyTheme(buildTheme(AppLanguage::dari, Brightness::light));
    begin();
    // While the book opens: what it tells of its preparing, and the longest wait between two
    // turns of the event loop (a timer asks for a turn every millisecond).
    auto database = std::make_shared<AppDatabase>(book_.path);
    int told = 0;
    double lastShare = -1;
    QObject::connect(database.get(), &AppDatabase::derivedTablesProgress, database.get(),
                     [&](double share) {
                       ++told;
                       lastShare = share;
                     });
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longestGapNs = 0;
    int lateTurns = 0;  // later than a frame (16 ms)
    QTimer turns;
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
      const qint64 gap = sinceTurn.nsecsElapsed();
      longestGapNs = std::max(longestGapNs, gap);
      if (gap > 16'000'000) ++lateTurns;
      sinceTurn.restart();
    });
    turns.start();
    AppStartup startup = runToCompletion(startApplication(database));
    turns.stop();
    longestGapNs = std::max(longestGapNs, sinceTurn.nsecsElapsed());
    QObject::disconnect(database.get(), &AppDatabase::derivedTablesProgress, nullptr, nullptr);
    const double opened = static_cast<double>(timer_.nsecsElapsed()) / 1e6;
    AppRootState::Options options;
    options.databasePath = book_.path;
    // The runner's secure storage, kept in memory: the app lock reads its state from it (without
    // one the lock's state is unreadable and a cover hides the application).
    auto channels = std::make_shared<ChannelRegistry>();
    testing::InMemorySecureStorage::install(*channels);
    options.channels = channels;
    root_ = makeAppRoot(std::move(startup), std::move(options));
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new AppRootView(*root_);
    layout->addWidget(view_);
    window_->resize(1280, 800);
    window_->show();
    const bool settled = settle(
        [this] {
          return at(QStringLiteral("/dashboard")) && pageOf<DashboardScreen>(router()) != nullptr &&
                 !covered();
        },
        kStartPatience);
    if (!settled) {
      return failed("start-up to the dashboard", "not settled; at " + location() +
                                                     (covered() ? ", covered" : "") +
                                                     (pageBusy(window_.get()) ? ", busy" : ""));
    }
    char note[224];
    std::snprintf(note, sizeof note,
                  "book open and settings read: %.0f ms; preparing told %d times (last %.0f%%); "
                  "event loop while opening: longest wait %.1f ms, %d waits over 16 ms",
                  opened, told, told > 0 ? lastShare * 100 : 0.0,
                  static_cast<double>(longestGapNs) / 1e6, lateTurns);
    row("start-up to the dashboard", painted(), note);
    warmFontsAsInAPause();
    return true;
  }

  // The pause of a person after the start, untimed: the turns of the event loop in which the
  // theme's fonts are warmed (app_fonts.h) once the dashboard is painted, so that the next step
  // finds them loaded as a person's first click would. Their CPU is told in the start's note.
  void warmFontsAsInAPause() {
    FontWarmer& warmer = FontWarmer::application();
    const qint64 cpu = threadCpuNs();
    QElapsedTimer wall;
    wall.start();
    QTimer wake;
    wake.start(10);
    while (warmer.waiting() > 0 && wall.elapsed() < 10'000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    char note[96];
    std::snprintf(note, sizeof note, "; then fonts warmed in %.1f ms of CPU over %lld ms",
                  static_cast<double>(threadCpuNs() - cpu) / 1e6,
                  static_cast<long long>(wall.elapsed()));
    rows.back().note += note;
  }

  // Whether the app lock covers the application (its lock screen, or its state unreadable): the
  // gate disables what it covers.
  bool covered() const { return router() == nullptr || !router()->isEnabled(); }

  std::string location() const {
    return router() != nullptr ? router()->currentLocation().toStdString() : "(no router)";
  }

  bool customerPage(const std::string& step = "customer page, first statement rows",
                    bool withList = true) {
    if (!(withList ? openCustomerPage<false>(step) : openCustomerPage<true>(step))) return false;
    if (!withList) return true;
    // The whole statement scrolled through: its lines, however many.
    return listSteps("statement", statementList(), rowsWalked > 0 ? INT_MAX : 0);
  }

  PagedListView* statementList() const {
    auto* screen = pageOf<PartyDetailScreen>(router());
    return screen != nullptr ? screen->findChild<PagedListView*>(QStringLiteral("statement.list"))
                             : nullptr;
  }

  // The customer's page to its first statement rows, painted; Again is the repeat visit. (Not
  // inlined, and one function per visit: a profile can be taken of either alone, callgrind
  // --toggle-collect='bool (anonymous namespace)::BookRun::openCustomerPage<false>*' for the first.)
  template <bool Again>
  __attribute__((noinline)) bool openCustomerPage(const std::string& step) {
    const QString path = QStringLiteral("/customers/") + QString::fromStdString(book_.busyCustomer);
    begin();
    router()->go(path);
    const bool settled = settle([&] {
      PagedListView* view = statementList();
      auto* model = view != nullptr ? qobject_cast<PagedListModel*>(view->model()) : nullptr;
      return at(path) && model != nullptr && model->recordAt(1) != nullptr && !model->reading();
    });
    if (!settled) return failed(step, "no statement rows; at " + location());
    const double ms = painted();
    row(step, ms,
        std::to_string(statementList()->model()->rowCount() - 1) + " lines in the statement");
    return true;
  }

  // Brings `row` of a painted list to the top and waits for the rows in view to be read and
  // painted; false when they did not come.
  bool showRow(PagedListView* view, int row) {
    auto* model = qobject_cast<PagedListModel*>(view->model());
    view->goToRow(row);
    return settle([&] {
      const auto [first, last] = view->rowsInView();
      if (model->reading() || first < 0) return false;
      for (int at = first; at <= last; ++at) {
        if (model->recordAt(at) == nullptr) return false;
      }
      return true;
    });
  }

  // A long list's steps: a jump to its middle and to its end, one screen of scrolling from the
  // top, then (for the memory) the first `walk` rows scrolled through a screen at a time.
  bool listSteps(const std::string& name, PagedListView* view, int walk) {
    auto* model = qobject_cast<PagedListModel*>(view->model());
    const int count = model->rowCount();
    const std::string of = " of " + std::to_string(count);
    for (const auto& [step, target] : {std::pair<std::string, int>{"jump to the middle", count / 2},
                                       {"jump to the end", count - 1}}) {
      begin();
      if (!showRow(view, target)) return failed(name + ", " + step, "the rows did not come");
      row(name + ", " + step, painted(), "row " + std::to_string(target) + of);
    }
    if (!showRow(view, 0)) return failed(name + ", back to the top", "the rows did not come");
    const int screen =
        std::max(1, view->viewport()->height() / view->rowDelegate()->rowHeight(view));
    begin();
    if (!showRow(view, screen)) return failed(name + ", one screen down", "the rows did not come");
    row(name + ", one screen down", painted(), std::to_string(screen) + " rows a screen");
    if (walk <= 0) return true;
    const Memory before = memoryNow();
    const int rows = std::min(walk, count);
    begin();
    for (int at = 0; at < rows; at += screen) {
      if (!showRow(view, at))
        return failed(name + ", scrolled through", "stopped at " + std::to_string(at));
    }
    char note[160];
    std::snprintf(note, sizeof note, "%d rows, %d screens; RSS before %.1f MB, %d pages held", rows,
                  (rows + screen - 1) / screen, static_cast<double>(before.rssKb) / 1024,
                  model->pagesHeld());
    row(name + ", scrolled through (whole time)", painted(), note);
    return true;
  }

  bool transactions() {
    if (!openTransactions()) return false;
    return listSteps("transactions", pageOf<TransactionsScreen>(router())->list(), rowsWalked);
  }

  // "/transactions" to its first page of rows, painted. (Not inlined, for a profile of it alone.)
  __attribute__((noinline)) bool openTransactions() {
    begin();
    router()->go(QStringLiteral("/transactions"));
    const auto shown = [this] {
      const auto* screen = pageOf<TransactionsScreen>(router());
      return at(QStringLiteral("/transactions")) && screen != nullptr &&
             screen->rows()->settled() && !screen->rows()->reading();
    };
    auto* screen = pageOf<TransactionsScreen>(router());
    if (!settle(shown) || (screen = pageOf<TransactionsScreen>(router())) == nullptr ||
        screen->rows()->error() || screen->rows()->recordAt(0) == nullptr) {
      return failed("transactions, first page", "not shown; at " + location());
    }
    row("transactions, first page", painted(),
        std::to_string(screen->rows()->rowCount()) + " rows in the list");
    return true;
  }

  bool search(const std::string& step, const char* text) {
    router()->go(QStringLiteral("/dashboard/search"));
    if (!settle([this] {
          return at(QStringLiteral("/dashboard/search")) &&
                 pageOf<SearchScreen>(router()) != nullptr;
        })) {
      return failed(step, "no search page; at " + location());
    }
    auto* screen = pageOf<SearchScreen>(router());
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("search.query"));
    auto* debounce = screen->findChild<QTimer*>(QStringLiteral("search.debounce"));
    if (field == nullptr || debounce == nullptr) return failed(step, "no search field");
    field->setText(QString::fromUtf8(text));
    // The search starts when the debounce fires; its wait is the screen's own choice.
    begin();
    debounce->stop();
    QMetaObject::invokeMethod(debounce, "timeout", Qt::DirectConnection);
    // The transactions found are the list's rows (past its header); the parties stay widgets.
    const auto results = [screen] {
      const PagedListModel* rows = screen->rows();
      const int found = rows == nullptr ? 0 : rows->rowCount();
      return found + static_cast<int>(screen->findChildren<PartyRow*>().size());
    };
    const bool settled =
        settle([&] { return results() > 0 || hasNamed(screen, QStringLiteral("search.error")); });
    if (!settled || countNamed(screen, "search\\.error") > 0) {
      return failed(step, "no results");
    }
    row(step, painted(), std::to_string(results()) + " rows");
    return true;
  }

  // A page of type T at `path`, settled. (Not inlined: a profile can be taken of one step, e.g.
  // callgrind --toggle-collect='bool (anonymous namespace)::BookRun::page<quenvar::DashboardScreen>*'.)
  template <typename T>
  __attribute__((noinline)) bool page(const std::string& step, const QString& path) {
    begin();
    router()->go(path);
    if (!settle([&] { return at(path) && pageOf<T>(router()) != nullptr; })) {
      return failed(step, "not shown; at " + location());
    }
    row(step, painted(), "");
    return true;
  }

  // The customers' and the suppliers' lists to their first rows painted. (Not inlined, for a
  // profile of one: --toggle-collect='(anonymous namespace)::BookRun::customersList*', with no
  // return type in the name as it is not a template.)
  __attribute__((noinline)) bool customersList() {
    return partyList("customers list, first rows", QStringLiteral("/customers"));
  }
  __attribute__((noinline)) bool suppliersList() {
    return partyList("suppliers list, first rows", QStringLiteral("/suppliers"));
  }

  // The customers' or suppliers' list to its first rows painted.
  bool partyList(const std::string& step, const QString& path) {
    begin();
    router()->go(path);
    const auto shown = [&] {
      const auto* screen = pageOf<PartiesScreen>(router());
      return at(path) && screen != nullptr && screen->rows()->recordAt(0) != nullptr &&
             !screen->rows()->reading();
    };
    if (!settle(shown)) return failed(step, "no rows; at " + location());
    row(step, painted(),
        std::to_string(pageOf<PartiesScreen>(router())->rows()->rowCount()) + " rows in the list");
    return true;
  }

  bool dayReport() { return dayToday() && busyDay(); }

  // "/dashboard/day" (today) to its page painted. (Not inlined, for a profile of it alone.)
  __attribute__((noinline)) bool dayToday() {
    begin();
    router()->go(QStringLiteral("/dashboard/day"));
    if (!settle([this] {
          return at(QStringLiteral("/dashboard/day")) &&
                 pageOf<DayReportScreen>(router()) != nullptr;
        })) {
      return failed("day report (today)", "not shown; at " + location());
    }
    row("day report (today)", painted(), "");
    return true;
  }

  // Runs the event loop for `time`, as while a person reads what is shown.
  void readPage(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // The day report moved to the busiest day, to its rows painted. (Not inlined, for a profile of
  // it alone.)
  __attribute__((noinline)) bool busyDay() {
    auto* screen = pageOf<DayReportScreen>(router());
    begin();
    screen->setDay(bench::kBusyDay);
    // The day's rows are the list's, past the header with the totals.
    const auto shown = [screen] {
      const PagedListModel* rows = screen->rows();
      return rows == nullptr ? 0 : rows->rowCount();
    };
    const bool settled = settle([&] { return shown() > 0; });
    if (!settled) return failed("day report, busiest day", "no rows");
    row("day report, busiest day", painted(), std::to_string(shown()) + " rows");
    return true;
  }

  // "/customers/<busiest customer>/payment" to its open items shown in the form's list, painted
  // ("Apply to oldest first" shows once they are).
  __attribute__((noinline)) bool paymentForm(const std::string& step) {
    const bool ahead = router()->preparedPage() != nullptr;
    const QString path = QStringLiteral("/customers/") + QString::fromStdString(book_.busyCustomer) +
                         QStringLiteral("/payment");
    begin();
    router()->go(path);
    const auto oldest = [this]() -> QPushButton* {
      auto* screen = pageOf<PaymentFormScreen>(router());
      return screen != nullptr ? screen->findChild<QPushButton*>(QStringLiteral("pay.oldest"))
                               : nullptr;
    };
    const bool settled = settle([&] {
      QPushButton* button = oldest();
      return at(path) && button != nullptr && button->isVisible();
    });
    if (!settled) return failed(step, "no open items shown; at " + location());
    const double ms = painted();
    const int items = pageOf<PaymentFormScreen>(router())->openItemsModel()->rowCount();
    row(step, ms, std::to_string(items) + " open items" + (ahead ? ", made ahead" : ""));
    return true;
  }

  bench::Book book_;
  QElapsedTimer timer_;
  qint64 settledAt_ = 0;
  qint64 cpuStart_ = 0;
  double cpuMs_ = 0;
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<QWidget> window_;
  AppRootView* view_ = nullptr;
};

// The run of one size in this process: the book made ready, the steps, one line per row on
// standard output ("row<TAB>step<TAB>ms<TAB>rss<TAB>anon<TAB>file<TAB>peak<TAB>note").
// The book as the start-up finds it: with its stored figures as this build keeps them; as the
// earlier build that wrote the cached book left it (the cached file as it is, which lacks the
// parts that build did not know); without any stored figures (a restored backup carries none).
enum class BookState { current, earlier, bare };

constexpr std::string_view kEarlierSuffix = ", earlier build's book";
constexpr std::string_view kBareSuffix = ", no stored figures";

// A start-up row of a book to prepare.
bool isPreparedStart(const std::string& step) {
  return step.ends_with(kEarlierSuffix) || step.ends_with(kBareSuffix);
}

int runOneSize(int size, AppLanguage language, BookState state, bool withCustomerPage) {
  const bench::Book book = bench::workingCopy(bench::cachedBook(size));
  const AppSettings settings = AppSettings()
                                   .withLanguage(language)
                                   .withServerUrl(std::string())
                                   .withDeviceOwnerName(std::string("Owner"))
                                   .withSelectedBusinessId(book.businessId);
  if (state == BookState::earlier) {
    // The settings written into their table alone: an open would bring the figures up to date.
    Sql sql(book.path);
    sql.transaction([&] { SettingsRepository::write(sql, settings); });
  } else {
    auto db = std::make_shared<AppDatabase>(book.path);
    runToCompletion(SettingsRepository(db).save(settings));
    db->close();
  }
  if (state == BookState::bare) {
    Sql sql(book.path);
    dropDerivedTables(sql);
  }
  std::vector<Row> rows;
  {
    BookRun run(book);
    run.all(state != BookState::current, withCustomerPage);
    rows = run.rows;
  }
  for (Row& row : rows) {
    if (row.step.rfind("start-up", 0) == 0 && state == BookState::earlier) {
      row.step += kEarlierSuffix;
    }
    if (row.step.rfind("start-up", 0) == 0 && state == BookState::bare) {
      row.step += kBareSuffix;
    }
    std::printf("row\t%s\t%.2f\t%ld\t%ld\t%ld\t%ld\t%s\t%ld\t%.2f\n", row.step.c_str(), row.ms,
                row.memory.rssKb, row.memory.anonKb, row.memory.fileKb, row.memory.peakKb,
                row.note.c_str(), row.widgets, row.cpuMs);
  }
  std::fflush(stdout);
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::filesystem::remove(book.path + suffix);
  }
  const bool allDone =
      std::none_of(rows.begin(), rows.end(), [](const Row& r) { return r.ms < 0; });
  return allDone ? 0 : 1;
}

// ---- the table ---------------------------------------------------------------------------------

std::string loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return "?";
  const QList<QByteArray> parts = file.readAll().simplified().split(' ');
  return (parts.value(0) + " " + parts.value(1) + " " + parts.value(2)).toStdString();
}

std::string sizeName(int size) {
  if (size % 1000000 == 0) return std::to_string(size / 1000000) + "M";
  if (size % 1000 == 0) return std::to_string(size / 1000) + "k";
  return std::to_string(size);
}

struct SizeRun {
  int size = 0;
  std::vector<Row> rows;
  std::string loadBefore, loadAfter;
  double seconds = 0;
  int exitCode = 0;
};

SizeRun runChild(const QString& program, int size, const QStringList& extra) {
  SizeRun run;
  run.size = size;
  run.loadBefore = loadAverage();
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  child.start(program, QStringList{QStringLiteral("--child-size=%1").arg(size)} + extra);
  child.waitForFinished(-1);
  run.seconds = static_cast<double>(timer.elapsed()) / 1000.0;
  run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  run.loadAfter = loadAverage();
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() < 8 || parts[0] != "row") continue;
    Row row;
    row.step = parts[1].toStdString();
    row.ms = parts[2].toDouble();
    row.memory = {parts[3].toLong(), parts[4].toLong(), parts[5].toLong(), parts[6].toLong()};
    row.note = parts[7].toStdString();
    row.widgets = parts.value(8).toLong();
    row.cpuMs = parts.value(9).toDouble();
    run.rows.push_back(row);
  }
  return run;
}

void printTable(const std::vector<SizeRun>& runs) {
  std::printf("\nThe application on generated books (Release, offscreen, 1280x800)\n");
  for (const SizeRun& run : runs) {
    std::printf(
        "  %s: %.0f s in all (book copied, run, ended); load average %s before, %s after%s\n",
        sizeName(run.size).c_str(), run.seconds, run.loadBefore.c_str(), run.loadAfter.c_str(),
        run.exitCode == 0 ? "" : "; FAILED");
  }
  std::vector<std::string> steps;
  for (const SizeRun& run : runs) {
    for (const Row& row : run.rows) {
      if (std::find(steps.begin(), steps.end(), row.step) == steps.end()) steps.push_back(row.step);
    }
  }
  std::printf("\n%-48s", "step");
  for (const SizeRun& run : runs) {
    std::printf(" | %6s ms  (UI CPU)  RSS MB", sizeName(run.size).c_str());
  }
  std::printf("\n");
  for (const std::string& step : steps) {
    std::printf("%-48s", step.c_str());
    for (const SizeRun& run : runs) {
      const auto it = std::find_if(run.rows.begin(), run.rows.end(),
                                   [&](const Row& r) { return r.step == step; });
      if (it == run.rows.end()) {
        std::printf(" | %9s %9s %7s", "-", "", "-");
      } else if (it->ms < 0) {
        std::printf(" | %9s %9s %7.1f", "FAILED", "", static_cast<double>(it->memory.rssKb) / 1024);
      } else {
        std::printf(" | %9.1f (%6.1f) %7.1f", it->ms, it->cpuMs,
                    static_cast<double>(it->memory.rssKb) / 1024);
      }
    }
    std::printf("\n");
  }
  std::printf(
      "\nNotes (RSS: anonymous + file-backed, the book being mapped; peak; widgets alive in the "
      "window; what the step shows):\n");
  for (const SizeRun& run : runs) {
    for (const Row& row : run.rows) {
      std::printf("  %-5s %-48s anon %6.1f MB  file %6.1f MB  peak %6.1f MB  %6ld widgets  %s\n",
                  sizeName(run.size).c_str(), row.step.c_str(),
                  static_cast<double>(row.memory.anonKb) / 1024,
                  static_cast<double>(row.memory.fileKb) / 1024,
                  static_cast<double>(row.memory.peakKb) / 1024, row.widgets, row.note.c_str());
    }
  }
}

// The goals, against the largest full run (1M when it was run).
void printGoals(const std::vector<SizeRun>& runs) {
  const SizeRun* smallest = nullptr;
  const SizeRun* largest = nullptr;
  for (const SizeRun& run : runs) {
    const bool full = std::any_of(run.rows.begin(), run.rows.end(),
                                  [](const Row& r) { return r.step.rfind("day report", 0) == 0; });
    if (!full) continue;
    if (smallest == nullptr || run.size < smallest->size) smallest = &run;
    if (largest == nullptr || run.size > largest->size) largest = &run;
  }
  if (largest == nullptr) return;
  std::printf("\nGoals at %s%s:\n", sizeName(largest->size).c_str(),
              largest->size < 1000000 ? " (the goals are set at 1M; that size was not run)" : "");
  double slowest = 0;
  std::string slowestStep;
  std::string failedStep;
  long lastRss = 0;
  for (const Row& row : largest->rows) {
    if (isPreparedStart(row.step)) {
      std::printf("  (%s: %.1f ms)\n", row.step.c_str(), row.ms);
      continue;
    }
    if (row.step.rfind("start-up", 0) == 0) {
      std::printf("  start-up under 1000 ms: %.1f ms %s\n", row.ms,
                  row.ms < 1000 ? "met" : "NOT met");
    } else if (row.ms < 0) {
      failedStep = row.step;  // never done: slower than any figure
    } else if (row.step.find("scrolled through") == std::string::npos && row.ms > slowest) {
      slowest = row.ms;
      slowestStep = row.step;
    }
    lastRss = std::max(lastRss, row.memory.rssKb);
  }
  if (!failedStep.empty()) {
    std::printf("  each step under 100 ms: NOT met (%s failed)\n", failedStep.c_str());
  } else {
    std::printf("  each step under 100 ms: slowest %.1f ms (%s) %s\n", slowest,
                slowestStep.c_str(), slowest < 100 ? "met" : "NOT met");
  }
  if (smallest != largest) {
    long smallRss = 0;
    for (const Row& row : smallest->rows) {
      if (!isPreparedStart(row.step)) {
        smallRss = std::max(smallRss, row.memory.rssKb);
      }
    }
    const double ratio = static_cast<double>(lastRss) / static_cast<double>(smallRss);
    std::printf(
        "  memory within 1.5x of %s (highest RSS of the steps): %.1f MB / %.1f MB = %.2fx %s\n",
        sizeName(smallest->size).c_str(), static_cast<double>(lastRss) / 1024,
        static_cast<double>(smallRss) / 1024, ratio, ratio <= 1.5 ? "met" : "NOT met");
  }
}

// "10000", "1e6", "100k", "1M".
std::optional<int> readSize(QString text) {
  text = text.trimmed();
  double scale = 1;
  if (text.endsWith(QLatin1Char('k'), Qt::CaseInsensitive)) scale = 1e3;
  if (text.endsWith(QLatin1Char('M'), Qt::CaseInsensitive)) scale = 1e6;
  if (scale != 1) text.chop(1);
  bool ok = false;
  const double value = text.toDouble(&ok) * scale;
  if (!ok || value < 1 || value > 1e8) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::vector<int> sizes;
  AppLanguage language = AppLanguage::dari;
  QString languageTag = QStringLiteral("fa");
  bool earlier = false;
  BookState state = BookState::current;
  bool withCustomerPage = true;
  std::optional<int> childSize;
  QString walkArgument;
  QString graceArgument;
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    const QString value = argument.section(QLatin1Char('='), 1);
    if (argument.startsWith(QLatin1String("--size="))) {
      for (const QString& part : value.split(QLatin1Char(','))) {
        const auto size = readSize(part);
        if (!size) {
          std::fprintf(stderr, "--size takes book sizes such as 10000,100k,1M\n");
          return 2;
        }
        sizes.push_back(*size);
      }
    } else if (argument.startsWith(QLatin1String("--child-size="))) {
      childSize = readSize(value);
    } else if (argument.startsWith(QLatin1String("--lang="))) {
      if (value != QLatin1String("fa") && value != QLatin1String("ps") &&
          value != QLatin1String("en")) {
        std::fprintf(stderr, "--lang must be fa, ps or en\n");
        return 2;
      }
      languageTag = value;
      language = languageFromTag(value.toStdString());
    } else if (argument == QLatin1String("--earlier")) {
      earlier = true;
    } else if (argument == QLatin1String("--child-earlier")) {
      state = BookState::earlier;
    } else if (argument == QLatin1String("--child-bare")) {
      state = BookState::bare;
    } else if (argument == QLatin1String("--without-customer-page")) {
      withCustomerPage = false;
    } else if (argument.startsWith(QLatin1String("--walk="))) {
      rowsWalked = value.toInt();
      walkArgument = argument;
    } else if (argument.startsWith(QLatin1String("--open-items-grace="))) {
      const int grace = value.toInt();
      if (grace < 1) {
        std::fprintf(stderr, "--open-items-grace takes milliseconds\n");
        return 2;
      }
      PaymentFormScreen::setOpenItemsGrace(grace);
      graceArgument = argument;
    } else if (argument.startsWith(QLatin1String("--benchmark_filter="))) {
      // scripts/bench.sh gives every benchmark program its filter: run only when it names this.
      if (!QStringLiteral("BM_AppLargeBook").contains(QRegularExpression(value))) return 0;
    } else if (argument.startsWith(QLatin1String("--benchmark_"))) {
      // Other Google Benchmark options mean nothing here.
    } else {
      std::fprintf(stderr,
                   "usage: %s [--size=10000,100000,1000000] [--lang=fa|ps|en] [--earlier]\n"
                   "          [--without-customer-page] [--walk=ROWS] [--open-items-grace=MS]\n",
                   argv[0]);
      return 2;
    }
  }
  if (childSize) return runOneSize(*childSize, language, state, withCustomerPage);

  if (sizes.empty()) sizes = {10000, 100000};
  std::vector<SizeRun> runs;
  const QString program = QCoreApplication::applicationFilePath();
  QStringList extra{QStringLiteral("--lang=") + languageTag};
  if (!withCustomerPage) extra.push_back(QStringLiteral("--without-customer-page"));
  if (!walkArgument.isEmpty()) extra.push_back(walkArgument);
  if (!graceArgument.isEmpty()) extra.push_back(graceArgument);
  for (int size : sizes) {
    std::fprintf(stderr, "book of %s ...\n", sizeName(size).c_str());
    runs.push_back(runChild(program, size, extra));
  }
  if (earlier) {
    for (int size : sizes) {
      for (const char* variant : {"--child-earlier", "--child-bare"}) {
        std::fprintf(stderr, "book of %s %s ...\n", sizeName(size).c_str(),
                     std::string_view(variant) == "--child-bare" ? "without stored figures"
                                                                 : "as an earlier build left it");
        SizeRun run = runChild(program, size, extra + QStringList{QString::fromLatin1(variant)});
        // Shown beside the same size's full run.
        for (SizeRun& full : runs) {
          if (full.size != size) continue;
          for (const Row& row : run.rows) {
            if (isPreparedStart(row.step)) full.rows.push_back(row);
          }
        }
      }
    }
  }
  printTable(runs);
  printGoals(runs);
  const bool allDone =
      std::all_of(runs.begin(), runs.end(), [](const SizeRun& run) { return run.exitCode == 0; });
  return allDone ? 0 : 1;
}
