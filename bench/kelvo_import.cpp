// The Kelvo import of a large file into a device business (--rows=N, 50,000 by default: a
// twentieth customers, a tenth income and expense rows, the rest debits and credits), through the
// application's ledger interface over a real book file with its synced commits, as the import
// screen runs it. The goal: 50,000 rows in under 30 s. Prints the rows, the time, the rows a
// second and the longest gap between two progress reports (the progress is shown per row).
//
// A second run of the same file (--again) adds nothing and is timed as well.
//   build/bench/bench/bench_kelvo_import [--rows=50000] [--again]
#include "backup/kelvo_import.h"
#include "books/offline_ledger_repository.h"
#include "core/api_client.h"
#include "database/app_database.h"
#include "ledger/ledger_repository.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"
#include "sync/sync_transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace quenvar;
using namespace std::chrono;

namespace {

KelvoFile fileOf(int rows) {
  KelvoFile file;
  const int customers = std::max(1, rows / 20);
  const int flows = rows / 10;
  const int entries = rows - customers - flows;
  for (int i = 0; i < customers; ++i) {
    file.customers.push_back(
        {i + 1, "Customer " + std::to_string(i + 1), "07001" + std::to_string(10000 + i),
         "Afghani"});
  }
  const sys_days first = sys_days{year{2020} / 1 / 1};
  for (int i = 0; i < entries; ++i) {
    file.entries.push_back({100000 + i, 1 + i % customers, i % 3 != 2, Decimal(100 + i % 900),
                            year_month_day{first + days{i / 20}}, "Afghani",
                            i % 4 == 0 ? std::optional<std::string>("rice") : std::nullopt});
  }
  for (int i = 0; i < flows; ++i) {
    const bool income = i % 2 == 0;
    file.cashFlows.push_back({i + 1, income, income ? "Kelvo income" : "Rent",
                              Decimal(50 + i % 500), year_month_day{first + days{i / 5}},
                              "Afghani", std::nullopt});
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 50000;
  bool again = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rows=", 7) == 0) rows = std::atoi(argv[i] + 7);
    if (std::strcmp(argv[i], "--again") == 0) again = true;
  }
  QCoreApplication app(argc, argv);
  QTemporaryDir folder;
  auto db = std::make_shared<AppDatabase>(folder.filePath("quenvar.sqlite").toStdString());
  auto engine = std::make_shared<LocalPostingEngine>(*db);
  auto reader = std::make_shared<LocalLedgerReader>(db, engine);
  auto queue = std::make_shared<SyncQueueRepository>(*db, SystemClock::instance());
  ApiClient client = ApiClient::unconfigured();
  auto sync = std::make_shared<SyncEngine>(*db, std::make_shared<ApiSyncTransport>(client));
  auto ledger = std::make_shared<OfflineLedgerRepository>(LedgerRepository(client), db, engine,
                                                          reader, queue, sync);
  const std::string business = runToCompletion(db->transaction([engine](Sql& sql) {
    return engine->createBusiness(sql, "Shop", "AFN", 1, std::string("en"));
  }));
  const KelvoFile file = fileOf(rows);

  const auto importOnce = [&](const char* what) {
    QElapsedTimer clock;
    QElapsedTimer sinceStep;
    qint64 longestStep = 0;
    std::int64_t reported = 0;
    clock.start();
    sinceStep.start();
    KelvoImporter importer(ledger);
    const KelvoImportResult result = runToCompletion(
        importer.run(business, "AFN", file, {}, [&](std::int64_t done, std::int64_t) {
          longestStep = std::max(longestStep, sinceStep.restart());
          reported = done;
        }));
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("%s: %d rows (%lld customers, %lld debts, %lld payments, %lld incomes, %lld "
                "expenses) in %.1f s, %.0f rows a second; progress reported %lld times, the "
                "longest gap %lld ms\n",
                what, rows, static_cast<long long>(result.customers),
                static_cast<long long>(result.debts), static_cast<long long>(result.payments),
                static_cast<long long>(result.incomes), static_cast<long long>(result.expenses),
                seconds, rows / seconds, static_cast<long long>(reported),
                static_cast<long long>(longestStep));
    return seconds;
  };
  const double seconds = importOnce("import");
  if (again) importOnce("the same file again");
  ledger.reset();
  db->close();
  std::printf("goal (50,000 rows < 30 s): %s\n",
              rows >= 50000 ? (seconds < 30 ? "met" : "NOT met") : "(run with --rows=50000)");
  return 0;
}
