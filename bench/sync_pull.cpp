// Pulling a server business's change feed into its replica: 100,000 changes (customers,
// suppliers and their updates) read in the engine's pages of 500 and applied by the replica
// writer, one transaction per page, into a fresh database file. The goal: at least 50,000
// changes per second of the process's CPU time. The counter cpu_changes_per_second is that rate
// (both threads: the engine's and the database worker's), which is what a loaded machine leaves
// comparable; changes_per_second is the rate by the wall clock, which adds the waits for the
// disk and for the machine's other work; load_average is the machine's one-minute load when the
// run ended. A run whose CPU rate is below the goal is marked with an error that carries both
// rates, so scripts/bench.sh shows it and the figures stay.
//
// The feed comes from an in-process transport that hands out pages made before the clock starts
// (the decoded JSON the HTTP client would give), so the time is the engine's and the writer's, not
// the network's nor the making of the feed.
//
//   scripts/bench.sh BM_PullChanges      or      build/bench/bench/bench_sync_pull
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quenvar::bench {
namespace {

using Json = nlohmann::ordered_json;
constexpr double kGoalPerCpuSecond = 50'000;

// The feed of `total` changes: new customers and suppliers, with every fifth change an update
// of an earlier party (so the writer both inserts and replaces).
class FeedTransport final : public SyncTransport {
 public:
  explicit FeedTransport(std::int64_t total) : total_(total) {
    for (std::int64_t after = 0; after < total_; after += SyncEngine::kPageSize) {
      ready_.emplace(after, page(after, SyncEngine::kPageSize));
    }
  }

  QCoro::Task<Json> sendChanges(std::string, Json) override {
    co_return Json{{"results", Json::array()}};
  }
  QCoro::Task<Json> fetchChanges(std::string, std::int64_t after, int limit) override {
    auto ready = ready_.find(after);
    if (ready != ready_.end() && limit == SyncEngine::kPageSize) {
      Json made = std::move(ready->second);
      ready_.erase(ready);
      co_return made;
    }
    co_return page(after, limit);
  }

 private:
  Json page(std::int64_t after, int limit) const {
    Json changes = Json::array();
    const std::int64_t last = std::min(total_, after + limit);
    for (std::int64_t sequence = after + 1; sequence <= last; ++sequence) {
      const bool update = sequence % 5 == 0 && sequence > 10;
      const std::int64_t party = update ? sequence / 2 : sequence;
      const bool supplier = party % 3 == 0;
      Json data = Json::object();
      data["kind"] = supplier ? "Supplier" : "Customer";
      data["code"] = (supplier ? "S-" : "C-") + std::to_string(party);
      data["name"] = "Party " + std::to_string(party) + (update ? " (renamed)" : "");
      data["currencyCode"] = "AFN";
      data["phone"] = "0700" + std::to_string(100000 + party % 900000);
      data["isArchived"] = false;
      data["rowVersion"] = std::to_string(sequence);
      changes.push_back(Json{{"sequence", sequence},
                             {"entityType", supplier ? "Supplier" : "Customer"},
                             {"entityId", "p-" + std::to_string(party)},
                             {"data", std::move(data)}});
    }
    return Json{{"changes", std::move(changes)}, {"lastSequence", last}, {"hasMore", last < total_}};
  }

  std::int64_t total_;
  std::map<std::int64_t, Json> ready_;  // by the cursor they follow
};

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_PullChanges(benchmark::State& state) {
  const std::int64_t total = state.range(0);
  double applied = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("replica.sqlite").toStdString());
    FakeClock clock(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1});
    runToCompletion(db.run([now = syncTimestamp(clock)](Sql& sql) {
      LedgerBusinessesCompanion row = LedgerBusinessesCompanion::insert("b1", "Shop", "AFN", now);
      row.mode = std::string("cloud");
      LedgerBusinesses().insert(sql, row);
    }));
    SyncEngine engine(db, std::make_shared<FeedTransport>(total), clock);
    state.ResumeTiming();

    const auto started = std::chrono::steady_clock::now();
    const double cpuStarted = processCpuSeconds();
    const PullResult result = runToCompletion(engine.pull("b1"));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    cpuSeconds += processCpuSeconds() - cpuStarted;
    applied += result.received;

    state.PauseTiming();
    if (result.received != total) state.SkipWithError("the pull did not receive every change");
    db.close();
    state.ResumeTiming();
  }
  const double rate = seconds > 0 ? applied / seconds : 0;
  const double cpuRate = cpuSeconds > 0 ? applied / cpuSeconds : 0;
  double load[1] = {0};
  getloadavg(load, 1);
  state.counters["changes_per_second"] = rate;
  state.counters["cpu_changes_per_second"] = cpuRate;
  state.counters["load_average"] = load[0];
  if (cpuRate < kGoalPerCpuSecond) {
    static char message[160];
    std::snprintf(message, sizeof message,
                  "below the goal of 50,000 changes per CPU second: %.0f by CPU time, %.0f by the "
                  "wall clock, load %.1f",
                  cpuRate, rate, load[0]);
    state.SkipWithError(message);
  }
}

BENCHMARK(BM_PullChanges)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quenvar::bench

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
