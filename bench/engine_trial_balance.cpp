// The trial balance of books of 100,000 and 1,000,000 transactions (about 2.2 lines each).
//
//   BM_TrialBalance            the engine's trial balance (inside a transaction), from the
//                              balances the database keeps per account with every write, on a
//                              connection set up as the application's (AppDatabase::migrate)
//   BM_TrialBalanceKept        the same after each posting of a sale (untimed) into a working copy
//                              of the book, as the trial balance screen loads again after every
//                              posting; a fixed number of rounds (kKeptRounds), since a synced
//                              posting takes ten to a hundred times the read it precedes and a
//                              minimum time would make it post tens of thousands of sales
//   BM_TrialBalancePlainJoin   for comparison, the raw SQLite figure without stored balances: the
//                              query that joins every line with its account before grouping
//
// One untimed run first brings the book into the operating system's file cache.
#include "engine_book.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quenvar;

constexpr std::string_view kPlainJoin =
    "SELECT a.code, a.name, COALESCE(SUM(l.debit_minor), 0) AS d, "
    "COALESCE(SUM(l.credit_minor), 0) AS c FROM ledger_lines l JOIN ledger_accounts a ON a.id = "
    "l.account_id WHERE l.business_id = ? GROUP BY a.code, a.name ORDER BY a.code";

// Postings and reads of BM_TrialBalanceKept: a few seconds of synced postings at most, and enough
// reads for a stable mean of a read that takes a fraction of a millisecond.
constexpr int kKeptRounds = 300;

enum class Variant { engine, kept, plainJoin };

void run(benchmark::State& state, Variant variant) {
  const int size = static_cast<int>(state.range(0));
  const bench::Book cached = bench::cachedBook(size);
  const bench::Book book = variant == Variant::kept ? bench::workingCopy(cached) : cached;
  Sql sql(book.path);
  AppDatabase::migrate(sql);
  DatabaseTables tables(nullptr);
  LocalPostingEngine engine(tables);
  const auto lines = sql.selectSingle("SELECT COUNT(*) AS n FROM ledger_lines").integer("n");
  auto once = [&] {
    std::int64_t debit = 0;
    if (variant == Variant::plainJoin) {
      sql.forEach(kPlainJoin, {book.businessId},
                  [&debit](const SqlRow& row) { debit += row.integer("d"); });
    } else if (variant == Variant::kept) {
      for (const auto& row : engine.trialBalance(sql, book.businessId)) debit += row.debitMinor;
    } else {
      sql.transaction([&] {
        for (const auto& row : engine.trialBalance(sql, book.businessId)) debit += row.debitMinor;
      });
    }
    return debit;
  };
  once();  // brings the book into the operating system's file cache
  int posted = 0;
  for (auto _ : state) {
    if (variant == Variant::kept) {
      state.PauseTiming();
      engine.recordSale(sql, book.businessId, bench::benchSale(book, ++posted));
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(once());
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TrialBalance(benchmark::State& state) { run(state, Variant::engine); }
void BM_TrialBalanceKept(benchmark::State& state) { run(state, Variant::kept); }
void BM_TrialBalancePlainJoin(benchmark::State& state) { run(state, Variant::plainJoin); }

BENCHMARK(BM_TrialBalance)
    ->ArgName("transactions")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrialBalanceKept)
    ->ArgName("transactions")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Iterations(kKeptRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrialBalancePlainJoin)
    ->ArgName("transactions")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
