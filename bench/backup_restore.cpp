// Backups and restores of a book larger than the 1 GiB a restore once refused, timed, with the
// memory they take: the kernel's peak resident size (VmHWM, reset through /proc/self/clear_refs
// before each run) less the resident size at its start. The goal: under 200 MB at any size.
//
//   BM_Backup   the snapshot of the open book (VACUUM INTO on its worker), and with encrypted:1 its
//               encryption into a second file, as "Save to a file" makes them
//   BM_Restore  what "Restore" does with such a file before the application is rebuilt: the room
//               check, the private plain copy (copied, or decrypted chunk by chunk), its inspection
//               (integrity check of every page) and the move into place
//   BM_LoopGap  the longest time the calling thread's event loop waited for a timer of 10 ms
//               while the backup screen's steps ran through BackupService (restore:1: probe,
//               private copy and inspection; restore:0: the snapshot and its encryption), as
//               they run behind the screen: the screen's tests show that the work is not on the
//               UI thread, this says how long the loop may still wait (goal: under 400 ms)
//
// The book is a real database of the program's schema with one table of zero-filled blobs making
// up its size (book_mib, 1100 by default); it is written once per run into a private folder,
// which also holds the scratch folder, and removed at the end. Run it:
//   build/release/bench/bench_backup_restore [--book-mib=N]
#include "backup/backup_files_io.h"
#include "backup/backup_service.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/sql.h"
#include "support/peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace quenvar;

constexpr std::int64_t kMebibyte = 1024 * 1024;
int bookMebibytes = 1100;

using quenvar::testing::peakGrowth;

struct Folder {
  QTemporaryDir dir;
  QString book;
  QString backup;     // the plain snapshot
  QString encrypted;  // its encryption

  Folder() {
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    book = dir.filePath("quenvar.sqlite");
    backup = dir.filePath("backup.sqlite");
    encrypted = dir.filePath("backup.quenvarbackup");
    auto database = std::make_shared<AppDatabase>(book.toStdString());
    runToCompletion(database->run([](Sql& sql) { return sql.userVersion(); }));
    database->close();
    Sql sql(book.toStdString(), Sql::OpenMode::readWrite);
    sql.select("PRAGMA journal_mode = DELETE");
    sql.execute("CREATE TABLE filler(b BLOB)");
    sql.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO filler SELECT zeroblob(1048576) FROM n",
        {SqlValue(static_cast<std::int64_t>(bookMebibytes))});
  }
};

Folder& folder() {
  static Folder made;
  return made;
}

void report(benchmark::State& state, std::int64_t growth, const QString& file) {
  state.counters["peak_growth_MiB"] = static_cast<double>(growth) / kMebibyte;
  state.counters["file_MiB"] = static_cast<double>(QFileInfo(file).size()) / kMebibyte;
}

void BM_Backup(benchmark::State& state) {
  Folder& f = folder();
  const bool encrypted = state.range(0) != 0;
  std::int64_t growth = 0;
  for (auto _ : state) {
    QFile::remove(f.backup);
    QFile::remove(f.encrypted);
    growth = peakGrowth([&] {
      auto database = std::make_shared<AppDatabase>(f.book.toStdString());
      ScratchFile snapshot = runToCompletion(snapshotFile(database));
      database->close();
      if (encrypted) encryptBackupFile(snapshot.path(), f.encrypted, "password");
      QFile::rename(snapshot.path(), f.backup);
    });
  }
  report(state, growth, encrypted ? f.encrypted : f.backup);
}

void BM_Restore(benchmark::State& state) {
  Folder& f = folder();
  const bool encrypted = state.range(0) != 0;
  const QString source = encrypted ? f.encrypted : f.backup;
  std::int64_t growth = 0;
  for (auto _ : state) {
    growth = peakGrowth([&] {
      checkRoomForRestore(QFileInfo(source).size(), f.book.toStdString());
      ScratchFile staged = ScratchFile::named("quenvar-restore-", ".sqlite");
      if (encrypted) {
        stageEncryptedBackup(source, staged.path(), "password");
      } else {
        stagePlainBackup(source, staged.path());
      }
      benchmark::DoNotOptimize(inspectFile(staged.path()));
      ReplaceOptions options;
      options.takeFile = true;
      if (const auto safety = replaceDatabase(f.book.toStdString(), staged.path(), options)) {
        QFile::remove(QString::fromStdString(*safety));
      }
    });
  }
  report(state, growth, source);
}

// The longest wait of this thread's event loop for a timer of 10 ms while `work` runs on it.
template <typename Work>
qint64 longestLoopGap(Work work) {
  QElapsedTimer clock;
  qint64 longest = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] { longest = std::max(longest, clock.restart()); });
  clock.start();
  timer.start();
  runToCompletion(work());
  return std::max(longest, clock.elapsed());
}

QCoro::Task<void> backupSteps(std::shared_ptr<AppDatabase> database) {
  auto scratch = std::make_shared<BackupScratch>();
  co_await BackupService::snapshot(database, scratch);
  co_await BackupService::encrypt(scratch, "password", std::make_shared<StreamProgress>());
  co_await BackupService::discard(scratch);
}

QCoro::Task<void> restoreSteps(QString source, QString book) {
  const std::string databasePath = book.toStdString();
  const bool encrypted = co_await BackupService::probeRestore(source, databasePath);
  auto staged = std::make_shared<BackupScratch>();
  staged->snapshot = ScratchFile::named("quenvar-restore-", ".sqlite");
  co_await BackupService::stageRestore(source, staged->snapshot.path(), encrypted, "password",
                                       std::make_shared<StreamProgress>());
  benchmark::DoNotOptimize(co_await BackupService::inspectRestore(staged->snapshot.path(),
                                                                  databasePath));
  co_await BackupService::discard(staged);
}

void BM_LoopGap(benchmark::State& state) {
  Folder& f = folder();
  const bool restore = state.range(0) != 0;
  if (restore && !QFileInfo::exists(f.encrypted)) {
    auto database = std::make_shared<AppDatabase>(f.book.toStdString());
    ScratchFile snapshot = runToCompletion(snapshotFile(database));
    database->close();
    encryptBackupFile(snapshot.path(), f.encrypted, "password");
  }
  qint64 gap = 0;
  for (auto _ : state) {
    if (restore) {
      gap = longestLoopGap([&] { return restoreSteps(f.encrypted, f.book); });
    } else {
      // The book open, as the screen finds it.
      auto database = std::make_shared<AppDatabase>(f.book.toStdString());
      runToCompletion(database->run([](Sql& sql) { return sql.userVersion(); }));
      gap = longestLoopGap([&] { return backupSteps(database); });
      database->close();
    }
  }
  state.counters["longest_gap_ms"] = static_cast<double>(gap);
}

// Backups first: the restores read what they wrote.
BENCHMARK(BM_Backup)
    ->ArgName("encrypted")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)
    ->ArgName("encrypted")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LoopGap)
    ->ArgName("restore")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--book-mib=", 11) == 0) bookMebibytes = std::atoi(argv[i] + 11);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
