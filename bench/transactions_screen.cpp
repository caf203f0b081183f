// The transaction list on a device book of 100,000 transactions: the time from opening the
// "/transactions" page to its first page of 50 painted (the goal: under 100 ms), and the time of
// one "Load more" (the next 50 appended and painted).
//
//   BM_TransactionsFirstPage  a new TransactionsScreen, as the route makes it, in a shown window:
//                             construction, the page request through the application's ledger
//                             interface (the device reader on its database worker), the 50 tiles,
//                             and a synchronous paint of the window
//   BM_TransactionsLoadMore   "Load more" pressed on a list that already holds pages: the next
//                             page read, appended and painted
//
// The application is started as the entry point starts it (settings saved, startApplication,
// makeAppRoot, the root view in a window on the offscreen platform) over a working copy of the
// cached book of engine_book.h, with its business selected and its owner named.
//   scripts/bench.sh BM_Transactions        or        build/bench/bench/bench_transactions_screen
#include "engine_book.h"

#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "ledger/screens/transactions_screen.h"
#include "platform/async.h"
#include "platform/screens/router.h"
#include "settings/settings_repository.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace quenvar;

constexpr int kBookSize = 100000;

struct StartedBook {
  std::unique_ptr<AppRootState> root;
  std::unique_ptr<QWidget> window;
  AppRootView* view = nullptr;
  QWidget* holder = nullptr;
};

StartedBook& started() {
  static StartedBook app = [] {
    const bench::Book book = bench::workingCopy(bench::cachedBook(kBookSize));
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
    started.root = makeAppRoot(std::move(startup), std::move(options));
    started.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(started.window.get());
    started.view = new AppRootView(*started.root);
    layout->addWidget(started.view);
    started.holder = new QWidget;
    new QVBoxLayout(started.holder);
    started.window->resize(1280, 800);
    started.window->show();
    // Let the start-up settle (the business list, the first route).
    for (int i = 0; i < 200; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return started;
  }();
  return app;
}

void processUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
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

bool firstPageShown(const TransactionsScreen* screen) {
  return screen->pager().loadedPage() >= 1 && !screen->pager().loading() &&
         screen->tiles().size() == static_cast<qsizetype>(screen->pager().items().size());
}

void BM_TransactionsFirstPage(benchmark::State& state) {
  started();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TransactionsScreen* screen = nullptr;
    auto window = openScreen(screen);
    processUntil([&] { return firstPageShown(screen); });
    window->repaint();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (screen->tiles().size() != 50) state.SkipWithError("the first page is not 50 rows");
    window.reset();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_TransactionsFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TransactionsLoadMore(benchmark::State& state) {
  started();
  TransactionsScreen* screen = nullptr;
  auto window = openScreen(screen);
  processUntil([&] { return firstPageShown(screen); });
  auto* more = screen->findChild<QPushButton*>(QStringLiteral("transactions.loadMore"));
  for (auto _ : state) {
    const std::size_t before = screen->pager().items().size();
    QElapsedTimer timer;
    timer.start();
    more->click();
    processUntil([&] { return firstPageShown(screen) && screen->pager().items().size() > before; });
    window->repaint();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  state.counters["rows"] = static_cast<double>(screen->pager().items().size());
}
BENCHMARK(BM_TransactionsLoadMore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
