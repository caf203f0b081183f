// The home page of a device-mode business on books of 100,000 and 1,000,000 transactions (the
// goal: each under 100 ms at 1,000,000).
//
//   BM_DeviceFigures  the three figures of the dashboard: the trial balance of the business
//                     (LocalPostingEngine::trialBalance) summed by account code
//                     (DeviceFigures::from); fresh:1 runs inside a transaction, so the account
//                     sums kept with the connection are not used and every line is summed afresh
//                     (the first read after opening the book), fresh:0 as the page reads again
//   BM_DayReport      the day report of the busiest day: every transaction of the day in pages
//                     of 200, the cash accounts, and DaySummary::from over them
//
// Both use the synchronous forms on one connection opened as the application opens its database
// (AppDatabase::migrate). One untimed run first brings the book into the file cache. Run them:
//   build/bench/bench/bench_dashboard_figures     (books are written on first use, see engine_book.h)
#include "engine_book.h"

#include "dashboard/home_figures.h"
#include "ledger/local/local_ledger_reader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

using namespace quenvar;

struct OpenBook {
  bench::Book book;
  Sql sql;
  DatabaseTables tables{nullptr};
  std::shared_ptr<LocalPostingEngine> engine;
  LocalLedgerReader reader;

  explicit OpenBook(int size)
      : book(bench::cachedBook(size)),
        sql(book.path),
        engine(std::make_shared<LocalPostingEngine>(tables)),
        reader(nullptr, engine) {
    AppDatabase::migrate(sql);
  }
};

void BM_DeviceFigures(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  const bool fresh = state.range(1) != 0;
  DeviceFigures figures;
  auto read = [&] {
    auto sum = [&] {
      figures = DeviceFigures::from(open.engine->trialBalance(open.sql, open.book.businessId));
    };
    if (fresh) {
      open.sql.transaction(sum);
    } else {
      sum();
    }
    benchmark::DoNotOptimize(figures);
  };
  read();
  for (auto _ : state) read();
  state.counters["cash_minor"] = static_cast<double>(figures.cashAndBankMinor);
}

void BM_DayReport(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  std::size_t loaded = 0;
  auto read = [&] {
    std::vector<TransactionSummary> all;
    TransactionsQueryArgs query;
    query.from = bench::kBusyDay;
    query.to = bench::kBusyDay;
    query.pageSize = kDayPageSize;
    for (query.page = 1;; ++query.page) {
      auto page = open.reader.transactions(open.sql, open.book.businessId, query);
      const bool empty = page.items.empty();
      std::move(page.items.begin(), page.items.end(), std::back_inserter(all));
      if (empty || static_cast<std::int64_t>(all.size()) >= page.totalCount) break;
    }
    const auto accounts = open.reader.cashAccounts(open.sql, open.book.businessId);
    const DaySummary summary = DaySummary::from(bench::kBusyDay, "AFN", std::move(all), accounts);
    loaded = summary.transactions.size();
    benchmark::DoNotOptimize(summary.sales);
  };
  read();
  for (auto _ : state) read();
  state.counters["transactions"] = static_cast<double>(loaded);
}

BENCHMARK(BM_DeviceFigures)
    ->ArgNames({"transactions", "fresh"})
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayReport)
    ->ArgNames({"transactions"})
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
