// The transaction list on a device book of 1,000,000 transactions (--book-size=N for another
// size): the time from opening the "/transactions" page to its first page of 50 painted (the
// goal: under 100 ms), and the time of a jump to a row of the list (its page read and painted;
// the goal: under 16 ms, whatever the row).
//
//   BM_TransactionsFirstPage  a new TransactionsScreen, as the route makes it, in a shown window:
//                             construction, the page request through the application's ledger
//                             interface (the device reader on its database worker), the painted
//                             rows, and a synchronous paint of the window
//   BM_TransactionsJump       on a new list, the row (row:50, the second page, or row:500000, the
//                             middle of a million) brought to the top, timed from the jump to its
//                             page read and painted. The two side by side show whether a row far
//                             down costs more.
//
// The application is started as the entry point starts it (settings saved, startApplication,
// makeAppRoot, the root view in a window on the offscreen platform) over a working copy of the
// cached book of engine_book.h (written on first use, about 2 minutes for 1,000,000), with its
// business selected and its owner named, and the runner's secure storage kept in memory (empty:
// the app lock is off). Without it the lock's state cannot be read, its cover stays, and every
// window the benchmark opens is put out of sight at once: no row is painted, so no page past the
// first is ever asked for. Every wait has a limit: a start-up that never selects the business or
// stays covered, a screen whose window is not shown, or a page that fails or never arrives, ends
// the benchmark with an error that says which, instead of waiting for ever.
//   scripts/bench.sh BM_Transactions        or        build/bench/bench/bench_transactions_screen
#include "engine_book.h"

#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/app_shell.h"
#include "app/screens/quenvar_app.h"
#include "ledger/screens/transactions/transactions_screen.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "services/settings_repository.h"
#include "support/in_memory_secure_storage.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/navigation/router.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <QVBoxLayout>
#include <algorithm>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace quenvar;

// The book's number of transactions (--book-size=N).
int bookSize = 1000000;
// The longest any step may take before the benchmark gives up on it.
constexpr auto kPatience = std::chrono::seconds(60);

// Runs events until `done` holds; false when kPatience passed first.
bool processUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

struct StartedBook {
  std::unique_ptr<AppRootState> root;
  std::unique_ptr<QWidget> window;
  AppRootView* view = nullptr;
  QWidget* holder = nullptr;
};

// Started on first use; ended by main while the QApplication still lives (a window destroyed
// after it, at exit, crashes).
std::unique_ptr<StartedBook> startedApp;

StartedBook& started() {
  if (startedApp) return *startedApp;
  startedApp = std::make_unique<StartedBook>([] {
    const bench::Book book = bench::workingCopy(bench::cachedBook(bookSize));
    {
      auto db = std::make_shared<AppDatabase>(book.path);
      runToCompletion(SettingsRepository(db).save(AppSettings()
                                                       .withLanguage(AppLanguage::english)
                                                       .withServerUrl(std::string())
                                                       .withDeviceOwnerName(std::string("Owner"))
                                                       .withSelectedBusinessId(book.businessId)));
      db->close();
    }
    StartedBook started;
    AppStartup startup = runToCompletion(startApplication(book.path));
    AppRootState::Options options;
    options.databasePath = book.path;
    auto channels = std::make_shared<ChannelRegistry>();
    testing::InMemorySecureStorage::install(*channels);
    options.channels = channels;
    started.root = makeAppRoot(std::move(startup), std::move(options));
    started.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(started.window.get());
    started.view = new AppRootView(*started.root);
    layout->addWidget(started.view);
    started.holder = new QWidget;
    new QVBoxLayout(started.holder);
    started.window->resize(1280, 800);
    started.window->show();
    // Let the start-up settle: the business list read and the book's business selected.
    // (Asked through the library: the providers compiled into this program are not the ones its
    // container knows.)
    const ShellBusinessSource businesses = shellBusinessSource(*started.root->container());
    const bool selected = processUntil([&] {
      const auto business = businesses.selected();
      return business && business->id == book.businessId;
    });
    if (!selected) {
      std::fprintf(stderr, "the book's business was not selected within %lld s of the start\n",
                   static_cast<long long>(kPatience.count()));
      std::exit(2);
    }
    // The app lock's state read and off: its gate no longer covers (and disables) the router.
    Router* router = started.view->app()->router();
    if (!processUntil([&] { return router != nullptr && router->isEnabled(); })) {
      std::fprintf(stderr, "the app lock still covers the application %lld s after the start\n",
                   static_cast<long long>(kPatience.count()));
      std::exit(2);
    }
    return started;
  }());
  return *startedApp;
}

// A new screen over the application's container and router, shown in a window of its own.
std::unique_ptr<QWidget> openScreen(TransactionsScreen*& screen) {
  StartedBook& app = started();
  auto window = std::make_unique<QWidget>();
  window->resize(1280, 800);
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  screen = new TransactionsScreen(*app.root->container(), *app.view->app()->router());
  layout->addWidget(screen);
  window->show();
  return window;
}

// Why a screen's window is out of sight (no row of it is painted, so no page read), or empty.
std::string hidden(const QWidget* window) {
  QCoreApplication::processEvents();
  return window->isVisible() ? std::string()
                             : "the screen's window was put out of sight (the app lock covers?)";
}

// The list has settled: its first page came, or its request failed.
bool settled(const TransactionsScreen* screen) {
  return screen->rows()->settled() && !screen->rows()->reading();
}

// Why a list did not settle with its pages shown, or empty when it did.
std::string failure(const TransactionsScreen* screen, bool inTime) {
  if (const auto error = screen->rows()->error()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return std::string("the page failed: ") + e.what();
    } catch (...) {
      return "the page failed";
    }
  }
  if (!inTime) {
    return "no page within " + std::to_string(kPatience.count()) + " s (" +
           std::to_string(screen->rows()->pagesRead()) + " pages read" +
           (screen->rows()->reading() ? ", reading)" : ")");
  }
  return {};
}

// Google Benchmark keeps the pointer of an error message: one lasting copy per benchmark.
void fail(benchmark::State& state, const std::string& why) {
  static std::string message;
  message = why;
  state.SkipWithError(message.c_str());
}

void BM_TransactionsFirstPage(benchmark::State& state) {
  started();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TransactionsScreen* screen = nullptr;
    auto window = openScreen(screen);
    const bool inTime = processUntil([&] { return settled(screen); });
    if (const std::string why = failure(screen, inTime); !why.empty()) {
      fail(state, why);
      break;
    }
    window->repaint();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (screen->rows()->recordAt(49) == nullptr) {
      fail(state, "the first page is not 50 rows");
      break;
    }
    window.reset();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_TransactionsFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TransactionsJump(benchmark::State& state) {
  started();
  const auto target = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TransactionsScreen* screen = nullptr;
    auto window = openScreen(screen);
    std::string why = failure(screen, processUntil([&] { return settled(screen); }));
    if (why.empty()) why = hidden(window.get());
    const int row = std::min(target, screen->rows()->rowCount() - 1);
    if (why.empty() && row < 0) why = "an empty list";
    if (!why.empty()) {
      fail(state, why);
      break;
    }
    QElapsedTimer timer;
    timer.start();
    screen->list()->goToRow(row);
    window->repaint();
    why = failure(screen, processUntil([&] {
                    return screen->rows()->recordAt(row) != nullptr && !screen->rows()->reading();
                  }));
    if (!why.empty()) {
      fail(state, why);
      break;
    }
    window->repaint();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    window.reset();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_TransactionsJump)
    ->ArgName("row")
    ->Arg(50)
    ->Arg(500'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--book-size=", 12) == 0) {
      bookSize = std::atoi(argv[i] + 12);
      if (bookSize <= 0) {
        std::fprintf(stderr, "--book-size needs a positive number of transactions\n");
        return 1;
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  startedApp.reset();
  return 0;
}
