// Where the time of a slow posting goes: posts sales into a copy of a generated book (the size is
// the first argument, 1,000,000 by default; the number of postings the second, 2,000 by default)
// with the application's settings, and times the parts of each posting apart:
//   statements  from the start of the engine call to its COMMIT (the engine's statements and the
//               triggers they fire; the full-text indexes write their pending rows as a new
//               segment, and merge segments if they are set to, when the engine's inner
//               savepoints end, so that work shows here);
//   index flush from COMMIT to the commit hook (what the indexes still write at the commit);
//   log write   from the commit hook to the log's hook (the pages appended to the log, synced);
//   checkpoint  the log folded back into the file, done by this program's own log hook in place
//               of SQLite's automatic one, when the connection's wal_autocheckpoint pages are
//               reached (0: never);
// and prints the slowest postings with their parts, the pages in the log and the segments of the
// transactions' search index, and the percentiles of each part. With "--idle" as the third
// argument the database worker's idle upkeep (AppDatabase::maintain) runs to its end between the
// postings, untimed; further arguments are statements run on the connection before the postings
// (e.g. "PRAGMA synchronous = OFF"). Not a benchmark of record: a tool to look at the tail with.
#include "engine_book.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quenvar;
using Ticks = std::chrono::steady_clock;

double msSince(Ticks::time_point from, Ticks::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Probe {
  Ticks::time_point commitStarted{};
  Ticks::time_point commitHook{};
  Ticks::time_point logHook{};
  double checkpointMs = 0;
  int logPages = 0;
  int autocheckpoint = 1000;
  bool checkpointed = false;
};

int traced(unsigned type, void* context, void* statement, void*) {
  auto* probe = static_cast<Probe*>(context);
  if (type == SQLITE_TRACE_STMT) {
    const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (text && std::string_view(text) == "COMMIT") probe->commitStarted = Ticks::now();
  }
  return 0;
}

int committing(void* context) {
  static_cast<Probe*>(context)->commitHook = Ticks::now();
  return 0;
}

int logged(void* context, sqlite3* db, const char* schema, int pages) {
  auto* probe = static_cast<Probe*>(context);
  probe->logHook = Ticks::now();
  probe->logPages = pages;
  if (probe->autocheckpoint > 0 && pages >= probe->autocheckpoint) {
    const auto started = Ticks::now();
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    probe->checkpointMs = msSince(started, Ticks::now());
    probe->checkpointed = true;
  }
  return SQLITE_OK;
}

// The number of levels and segments in an FTS5 index's structure record.
std::pair<int, int> segmentsOf(Sql& sql, const std::string& index) {
  sqlite3_stmt* statement = nullptr;
  const std::string query = "SELECT block FROM " + index + "_data WHERE id = 10";
  if (sqlite3_prepare_v2(sql.handle(), query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    return {0, 0};
  }
  std::vector<std::uint8_t> block;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0));
    block.assign(bytes, bytes + sqlite3_column_bytes(statement, 0));
  }
  sqlite3_finalize(statement);
  std::size_t at = 4;  // the cookie
  const auto varint = [&]() {
    std::uint64_t value = 0;
    for (int i = 0; i < 9 && at < block.size(); ++i) {
      const std::uint8_t byte = block[at++];
      if (i == 8) return (value << 8) | byte;
      value = (value << 7) | (byte & 0x7f);
      if (!(byte & 0x80)) break;
    }
    return value;
  };
  const int levels = static_cast<int>(varint());
  const int segments = static_cast<int>(varint());
  return {levels, segments};
}

struct Posting {
  double total = 0, statements = 0, flush = 0, log = 0, checkpoint = 0, after = 0;
  int logPages = 0, segments = 0, n = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int count = argc > 2 ? std::atoi(argv[2]) : 2000;
  const bool idle = argc > 3 && std::string_view(argv[3]) == "--idle";
  const bench::Book cached = bench::cachedBook(size);
  const std::string work = bench::workingCopy(cached).path;
  std::vector<Posting> postings;
  {
    Sql sql(work);
    AppDatabase::migrate(sql);
    Probe probe;
    for (int i = idle ? 4 : 3; i < argc; ++i) sql.execute(argv[i]);
    probe.autocheckpoint = static_cast<int>(
        sql.selectSingle("PRAGMA wal_autocheckpoint").integer("wal_autocheckpoint"));
    sqlite3_trace_v2(sql.handle(), SQLITE_TRACE_STMT, &traced, &probe);
    sqlite3_commit_hook(sql.handle(), &committing, &probe);
    sqlite3_wal_hook(sql.handle(), &logged, &probe);
    DatabaseTables tables(nullptr);
    LocalPostingEngine engine(tables);
    std::mt19937_64 random(11);
    for (int n = 0; n < count; ++n) {
      const MoneyInput input = bench::mixedSale(cached, n, random);
      probe.checkpointed = false;
      probe.checkpointMs = 0;
      const auto started = Ticks::now();
      engine.recordSale(sql, cached.businessId, input);
      const auto ended = Ticks::now();
      Posting p;
      p.n = n;
      p.total = msSince(started, ended);
      p.statements = msSince(started, probe.commitStarted);
      p.flush = msSince(probe.commitStarted, probe.commitHook);
      p.log = msSince(probe.commitHook, probe.logHook);
      p.checkpoint = probe.checkpointMs;
      p.after = p.total - p.statements - p.flush - p.log - p.checkpoint;
      p.logPages = probe.logPages;
      p.segments = segmentsOf(sql, "ledger_transactions_search").second;
      postings.push_back(p);
      while (idle && AppDatabase::maintain(sql)) {
      }
    }
    sqlite3_trace_v2(sql.handle(), 0, nullptr, nullptr);
    sqlite3_commit_hook(sql.handle(), nullptr, nullptr);
    sqlite3_wal_hook(sql.handle(), nullptr, nullptr);
  }
  std::filesystem::remove(work);

  std::vector<Posting> slowest = postings;
  std::sort(slowest.begin(), slowest.end(),
            [](const Posting& a, const Posting& b) { return a.total > b.total; });
  std::printf("%6s %9s %11s %9s %9s %11s %7s %9s %9s\n", "n", "total", "statements", "flush", "log",
              "checkpoint", "other", "logpages", "segments");
  for (std::size_t i = 0; i < std::min<std::size_t>(30, slowest.size()); ++i) {
    const Posting& p = slowest[i];
    std::printf("%6d %9.2f %11.2f %9.2f %9.2f %11.2f %7.2f %9d %9d\n", p.n, p.total, p.statements,
                p.flush, p.log, p.checkpoint, p.after, p.logPages, p.segments);
  }
  const auto column = [&](double Posting::*part) {
    std::vector<double> values;
    for (const Posting& p : postings) values.push_back(p.*part);
    return std::pair{percentile(values, 0.5), percentile(values, 0.99)};
  };
  std::printf("\np50 / p99 ms over %zu postings into %d:\n", postings.size(), size);
  for (auto [name, part] :
       {std::pair{"total", &Posting::total}, std::pair{"statements", &Posting::statements},
        std::pair{"index flush", &Posting::flush}, std::pair{"log write", &Posting::log},
        std::pair{"checkpoint", &Posting::checkpoint}}) {
    auto [p50, p99] = column(part);
    std::printf("  %-12s %8.2f / %8.2f\n", name, p50, p99);
  }
  int checkpoints = 0;
  for (const Posting& p : postings) checkpoints += p.checkpoint > 0;
  std::printf("  checkpoints: %d\n", checkpoints);
  return 0;
}
