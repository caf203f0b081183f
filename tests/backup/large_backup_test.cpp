// A book larger than the 1 GiB a restore once refused: backed up plain and encrypted and restored
// from each, while the process's memory grows by less than 200 MB. The peak is the kernel's own
// (VmHWM, reset before the work through /proc/self/clear_refs), so no allocation escapes it.
// The work runs in a child process (this program again, the disabled case below) with the
// sanitizer's quarantine of freed memory off: the quarantine keeps up to 256 MB of freed blocks
// resident, which says nothing of the program's own use. The files are real pages (about 1 GiB
// each, a few at a time) and are removed as soon as they are used.
#include "backup/backup_files_io.h"

#include "backup_fixture.h"
#include "support/peak_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <iostream>
#include <string>

namespace quenvar::backup_test {

namespace {

constexpr std::int64_t kMebibyte = 1024 * 1024;

using quenvar::testing::resetPeak;
using quenvar::testing::statusBytes;

}  // namespace

class LargeBackupTest : public BackupFolderTest {};

TEST(LargeBackupMemoryTest, ABookAboveOneGibibyteIsBackedUpAndRestoredWithinTheMemoryBound) {
  // The book, its snapshot, the encrypted copy and a restore's copy stand side by side at times,
  // and each restore's room check asks for the copy and the figures its first open builds on top;
  // other tests write beside them meanwhile.
  constexpr qint64 kRoomNeeded = qint64{8} << 30;
  const qint64 room = QStorageInfo(QDir::tempPath()).bytesAvailable();
  if (room >= 0 && room < kRoomNeeded) {
    GTEST_SKIP() << "needs " << kRoomNeeded / kMebibyte << " MiB free in " << QDir::tempPath().toStdString() << ", has "
                 << room / kMebibyte << " MiB";
  }
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") +
                                         QStringLiteral(":quarantine_size_mb=0:detect_leaks=0"));
  // The child runs its one case whatever share of the cases this process runs.
  for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER"}) {
    environment.remove(QString::fromLatin1(name));
  }
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=LargeBackupTest.DISABLED_RoundTripInAChildProcess")});
  ASSERT_TRUE(child.waitForFinished(-1));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  for (const QString& line : output.split('\n')) {
    if (line.startsWith("[ memory   ]")) std::cout << line.toStdString() << "\n";
  }
}

TEST_F(LargeBackupTest, DISABLED_RoundTripInAChildProcess) {
  QDir().mkpath(path("live"));
  const QString live = path("live/quenvar.sqlite");
  books(live, {"Big"}, 2);
  addFiller(live, 1040);
  ASSERT_GT(QFileInfo(live).size(), qint64{1} << 30);

  ASSERT_TRUE(resetPeak()) << "the kernel keeps no resettable peak here";
  const std::int64_t before = statusBytes("VmRSS");
  ASSERT_GT(before, 0);

  // The backup: the snapshot (plain) and its encryption.
  auto database = std::make_shared<AppDatabase>(live.toStdString());
  ScratchFile snapshot = runToCompletion(snapshotFile(database));
  database->close();
  const qint64 size = QFileInfo(snapshot.path()).size();
  ASSERT_GT(size, qint64{1} << 30);
  const QString encrypted = path("big.quenvarbackup");
  encryptBackupFile(snapshot.path(), encrypted, "secret");
  EXPECT_EQ(QFileInfo(encrypted).size(), size + 58);

  // Each restore: room, a private plain copy, its inspection, the move into place.
  for (const bool fromEncrypted : {false, true}) {
    SCOPED_TRACE(fromEncrypted ? "encrypted" : "plain");
    const QString source = fromEncrypted ? encrypted : snapshot.path();
    EXPECT_NO_THROW(checkRoomForRestore(QFileInfo(source).size(), live.toStdString()));
    ScratchFile staged = ScratchFile::named("quenvar-restore-", ".sqlite");
    if (fromEncrypted) {
      stageEncryptedBackup(source, staged.path(), "secret");
    } else {
      stagePlainBackup(source, staged.path());
      snapshot.remove();
    }
    const BackupInspection inspection = inspectFile(staged.path());
    EXPECT_EQ(inspection.businessNames, std::vector<std::string>{"Big"});
    EXPECT_EQ(inspection.customerCount, 2);
    ReplaceOptions options;
    options.takeFile = true;
    const auto safety = replaceDatabase(live.toStdString(), staged.path(), options);
    ASSERT_TRUE(safety);
    QFile::remove(QString::fromStdString(*safety));
    EXPECT_EQ(QFileInfo(live).size(), size);
    EXPECT_FALSE(QFile::exists(staged.path()));
  }
  QFile::remove(encrypted);

  const std::int64_t peak = statusBytes("VmHWM");
  EXPECT_LT(peak - before, 200 * kMebibyte)
      << "resident before " << before / kMebibyte << " MiB, peak " << peak / kMebibyte << " MiB";
  std::cout << "[ memory   ] " << size / kMebibyte << " MiB book: resident before "
            << before / kMebibyte << " MiB, peak " << peak / kMebibyte << " MiB\n";

  // The restored book opens as the application opens it.
  database = std::make_shared<AppDatabase>(live.toStdString());
  EXPECT_EQ(runToCompletion(database->run([](Sql& sql) {
              return sql.selectSingle("SELECT COUNT(*) AS n FROM test_filler").integer("n");
            })),
            1040);
  database->close();
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

}  // namespace quenvar::backup_test
