// Posting sales into books of 100,000 and 1,000,000 transactions: postings per second and latency
// percentiles, with the application's durability setting (write-ahead log, synchronous=FULL:
// every commit synced) and, for comparison, the rollback journal with synchronous=EXTRA (the
// setting of earlier builds, as durable) and, as the cost without the disk, synchronous=OFF. Each
// posting is one engine call in its own transaction, as the application runs it, and keeps the
// stored balances, day counts and search indexes with it. The book is copied from the cached one
// before each run. After each posting (untimed) a bare commit of one small row is timed on the
// same connection: what one synced commit costs on this disk at that moment, beside the
// posting's own latency (commit_p50_ms, commit_p99_ms). Then, in the runs "with idle upkeep",
// the upkeep the database worker does while idle (AppDatabase::maintain: merging the search
// indexes, folding the log back into the file) runs to its end, untimed for the posting and timed
// on its own (upkeep_p50_ms, upkeep_p99_ms): a person posts sales seconds apart, and the worker
// is idle between them. The run "back to back" leaves no idle time at all: every merge and
// checkpoint then falls on the postings, within the bounds AppDatabase sets.
//
// BM_PostPayment posts customer payments of the busy customer (about 2 % of the sales and
// payments: 12,745 lines at 1,000,000) at 10,000, 100,000 and 1,000,000 transactions, each of
// 100 settling the oldest charge that still has 100 open, as the payment form allocates it; the
// engine looks the party's open charges up to check the allocation. The goal: under 20 ms of CPU
// at every size. The application's setting (WAL, synchronous=FULL), idle upkeep between.
#include "engine_book.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include <time.h>

namespace {

using namespace quenvar;

struct Summary {
  double postingsPerSecond = 0;
  double p50 = 0;
  double p99 = 0;
  double max = 0;
  double commitP50 = 0;
  double commitP99 = 0;
  double upkeepP50 = 0;
  double upkeepP99 = 0;
};
std::map<std::string, Summary> summaries;

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

void BM_PostSale(benchmark::State& state) {
  // 3: WAL and FULL with idle upkeep between postings, the application's setting; 2: the same
  // back to back; 1: journal DELETE and EXTRA (earlier builds); 0: synchronous OFF with idle
  // upkeep (no sync at all: what the posting costs without the disk, for reference only).
  const int size = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  const bool upkeep = mode == 3 || mode == 0;
  const bench::Book cached = bench::cachedBook(size);
  const std::string work = bench::workingCopy(cached).path;
  auto connection = std::make_unique<Sql>(work);
  Sql& sql = *connection;
  AppDatabase::migrate(sql);  // WAL, synchronous FULL: what the application runs
  if (mode == 1) {
    sql.execute("PRAGMA journal_mode = DELETE");
    sql.execute("PRAGMA synchronous = EXTRA");
  }
  if (mode == 0) sql.execute("PRAGMA synchronous = OFF");
  while (upkeep && AppDatabase::maintain(sql)) {
  }
  DatabaseTables tables(nullptr);
  LocalPostingEngine engine(tables);

  std::mt19937_64 random(11);
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(state.max_iterations));
  std::vector<double> commits;
  commits.reserve(static_cast<std::size_t>(state.max_iterations));
  std::vector<double> upkeeps;
  upkeeps.reserve(static_cast<std::size_t>(state.max_iterations));
  int n = 0;
  for (auto _ : state) {
    const MoneyInput input = bench::mixedSale(cached, n, random);
    ++n;
    const auto started = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(engine.recordSale(sql, cached.businessId, input));
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
    state.PauseTiming();
    const auto committing = std::chrono::steady_clock::now();
    sql.transaction([&sql, n] {
      sql.execute("INSERT OR REPLACE INTO local_settings (key, value) VALUES ('bench.commit', ?)",
                  {std::to_string(n)});
    });
    commits.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - committing)
            .count());
    if (upkeep) {
      const auto idle = std::chrono::steady_clock::now();
      while (AppDatabase::maintain(sql)) {
      }
      upkeeps.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - idle)
              .count());
    }
    state.ResumeTiming();
  }
  std::sort(latencies.begin(), latencies.end());
  std::sort(commits.begin(), commits.end());
  std::sort(upkeeps.begin(), upkeeps.end());
  Summary summary;
  double total = 0;
  for (double latency : latencies) total += latency;
  summary.postingsPerSecond =
      total > 0 ? 1000.0 * static_cast<double>(latencies.size()) / total : 0;
  summary.p50 = percentile(latencies, 0.50);
  summary.p99 = percentile(latencies, 0.99);
  summary.max = latencies.empty() ? 0 : latencies.back();
  summary.commitP50 = percentile(commits, 0.50);
  summary.commitP99 = percentile(commits, 0.99);
  summary.upkeepP50 = percentile(upkeeps, 0.50);
  summary.upkeepP99 = percentile(upkeeps, 0.99);
  const char* names[] = {"4 WAL, OFF, idle upkeep (reference)", "3 DELETE, EXTRA (earlier builds)",
                         "2 WAL, FULL, back to back",
                         "1 WAL, FULL, idle upkeep (the application's)"};
  summaries[std::to_string(size) + " " + names[mode]] = summary;

  state.counters["postings_per_s"] = benchmark::Counter(summary.postingsPerSecond);
  state.counters["p50_ms"] = summary.p50;
  state.counters["p99_ms"] = summary.p99;
  state.counters["max_ms"] = summary.max;
  state.counters["commit_p50_ms"] = summary.commitP50;
  state.counters["commit_p99_ms"] = summary.commitP99;
  if (upkeep) {
    state.counters["upkeep_p50_ms"] = summary.upkeepP50;
    state.counters["upkeep_p99_ms"] = summary.upkeepP99;
  }
  state.SetLabel(mode == 3   ? "WAL, synchronous=FULL, idle upkeep"
                 : mode == 2 ? "WAL, synchronous=FULL, back to back"
                 : mode == 1 ? "DELETE, synchronous=EXTRA"
                             : "WAL, synchronous=OFF, idle upkeep");
  connection.reset();  // closing folds the log back and removes it
  std::filesystem::remove(work);
}
BENCHMARK(BM_PostSale)
    ->ArgNames({"transactions", "sync"})
    ->ArgsProduct({{100000, 1000000}, {3, 2, 1, 0}})
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PostPayment(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const bench::Book cached = bench::cachedBook(size);
  const std::string work = bench::workingCopy(cached).path;
  auto connection = std::make_unique<Sql>(work);
  Sql& sql = *connection;
  AppDatabase::migrate(sql);
  while (AppDatabase::maintain(sql)) {
  }
  DatabaseTables tables(nullptr);
  LocalPostingEngine engine(tables);
  const std::string box = sql.selectSingle("SELECT id FROM ledger_cash_accounts").text("id");
  constexpr std::int64_t kPaid = 1000000;  // 100 in minor units of four places
  std::vector<LocalOpenItem> open =
      engine.openItems(sql, cached.businessId, LocalPartyKind::customer, cached.busyCustomer);
  std::size_t next = 0;
  std::vector<double> cpu;
  for (auto _ : state) {
    while (next < open.size() && open[next].openMinor() < kPaid) ++next;
    if (next == open.size()) {
      state.SkipWithError("no open charge left");
      break;
    }
    PaymentInput payment;
    payment.date = bench::kBusyDay;
    payment.partyId = cached.busyCustomer;
    payment.cashAccountId = box;
    payment.amount = Minor::toDecimal(kPaid);
    payment.allocations = {{open[next].transactionId, Minor::toDecimal(kPaid)}};
    payment.clientRequestId = uuid::v4();
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    benchmark::DoNotOptimize(engine.recordCustomerPayment(sql, cached.businessId, payment));
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    cpu.push_back(static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 +
                  static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6);
    open[next].paidMinor += kPaid;
    state.PauseTiming();
    while (AppDatabase::maintain(sql)) {
    }
    state.ResumeTiming();
  }
  std::sort(cpu.begin(), cpu.end());
  state.counters["cpu_p50_ms"] = percentile(cpu, 0.50);
  state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
  state.counters["open_items"] = static_cast<double>(open.size());
  connection.reset();
  std::filesystem::remove(work);
}
BENCHMARK(BM_PostPayment)
    ->ArgName("transactions")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!summaries.empty()) {
    std::printf("\nSales posted into books of 100,000 and 1,000,000 transactions:\n");
    std::printf("%-52s %11s %8s %8s %8s %18s %18s\n", "book, journal and synchronous", "postings/s",
                "p50 ms", "p99 ms", "max ms", "commit p50/p99 ms", "upkeep p50/p99 ms");
    for (const auto& [name, s] : summaries) {
      const std::size_t space = name.find(' ');
      const std::string label = name.substr(0, space) + " " + name.substr(space + 3);
      std::printf("%-52s %11.0f %8.3f %8.3f %8.3f %8.3f / %7.3f %8.3f / %7.3f\n", label.c_str(),
                  s.postingsPerSecond, s.p50, s.p99, s.max, s.commitP50, s.commitP99, s.upkeepP50,
                  s.upkeepP99);
    }
  }
  return 0;
}
