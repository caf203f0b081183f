// Pulling a server business's change feed into its replica: 100,000 changes (customers,
// suppliers and their updates) read in the engine's pages of 500 and applied by the replica
// writer, one transaction per page, into a fresh database file. The goal: at least 20,000
// changes a second. The counter changes_per_second is that rate; a run below the goal is marked
// with an error, so scripts/bench.sh shows it.
//
// The feed comes from an in-process transport that hands out ready pages (the decoded JSON the
// HTTP client would give), so the time is the engine's and the writer's, not the network's.
//
//   scripts/bench.sh BM_PullChanges      or      build/bench/bench/bench_sync_pull
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace quenvar::bench {
namespace {

using Json = nlohmann::ordered_json;
constexpr double kGoalPerSecond = 20'000;

// The feed of `total` changes: new customers and suppliers, with every fifth change an update
// of an earlier party (so the writer both inserts and replaces).
class FeedTransport final : public SyncTransport {
 public:
  explicit FeedTransport(std::int64_t total) : total_(total) {}

  QCoro::Task<Json> sendChanges(std::string, Json) override {
    co_return Json{{"results", Json::array()}};
  }
  QCoro::Task<Json> fetchChanges(std::string, std::int64_t after, int limit) override {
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
    co_return Json{{"changes", std::move(changes)},
                   {"lastSequence", last},
                   {"hasMore", last < total_}};
  }

 private:
  std::int64_t total_;
};

void BM_PullChanges(benchmark::State& state) {
  const std::int64_t total = state.range(0);
  double applied = 0;
  double seconds = 0;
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
    const PullResult result = runToCompletion(engine.pull("b1"));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    applied += result.received;

    state.PauseTiming();
    if (result.received != total) state.SkipWithError("the pull did not receive every change");
    db.close();
    state.ResumeTiming();
  }
  const double rate = seconds > 0 ? applied / seconds : 0;
  state.counters["changes_per_second"] = rate;
  if (rate < kGoalPerSecond) state.SkipWithError("below the goal of 20,000 changes a second");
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
