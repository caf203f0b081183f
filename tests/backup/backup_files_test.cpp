#include "backup/backup_files_io.h"

#include "backup/backup_crypto.h"
#include "backup/backup_errors.h"
#include "backup/backup_service.h"
#include "backup/kelvo_reader_io.h"
#include "backup_fixture.h"

#include "core/date_display.h"
#include "localization/app_localizations.h"

#include "backup/backup_schema.h"
#include "database/derived_tables.h"
#include "support/posted_book.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <set>

#include <sys/stat.h>

namespace quenvar::backup_test {

using namespace std::chrono_literals;

std::string inspectionCode(const QByteArray& bytes) {
  try {
    inspect(bytes);
  } catch (const BackupException& e) {
    return e.code();
  }
  return "ok";
}

class BackupFilesTest : public BackupFolderTest {};

// The statements with which a build of schema version `version` made the named tables (all of
// that version's when none are named): the columns and indexes that later versions added left
// out; then the version.
std::string ownTables(int version, const std::set<std::string>& names = {}) {
  std::string script = "PRAGMA synchronous = OFF;";  // a test file: no sync per statement
  for (const TableSpec* table : allTableSpecs()) {
    if (table->addedInVersion > version || (!names.empty() && !names.count(table->sqlName))) {
      continue;
    }
    TableSpec then = *table;
    std::erase_if(then.columns,
                  [version](const ColumnSpec& column) { return column.addedInVersion > version; });
    script += then.createStatement();
    for (const IndexSpec& index : then.indexes) {
      if (index.addedInVersion <= version) script += then.createIndexStatement(index);
    }
  }
  return script + "PRAGMA user_version = " + std::to_string(version) + ";";
}

// The permission bits of a file or folder (-1 when it is not there).
int modeOf(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

TEST_F(BackupFilesTest, InspectionCountsAndRefusals) {
  // A raw copy of a database file, with the derived tables and triggers the program keeps.
  const QByteArray good = books(path("good.sqlite"), {"Zeta", "Alpha"}, 3);
  const BackupInspection inspection = inspect(good);
  EXPECT_EQ(inspection.businessNames, (std::vector<std::string>{"Alpha", "Zeta"}));
  EXPECT_EQ(inspection.customerCount, 3);
  EXPECT_EQ(inspection.transactionCount, 0);
  EXPECT_EQ(inspection.storedServerUrl, std::nullopt);

  QByteArray truncated = good.left(good.size() / 2);
  QByteArray scrambled = good;
  for (int i = 4096; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(0x5a);
  const QByteArray bare = sqliteFile(
      path("bare.sqlite"), ownTables(2, {"ledger_businesses", "local_settings"}) +
                               "INSERT INTO local_settings VALUES ('server.url', '');");
  const QByteArray newer = sqliteFile(
      path("newer.sqlite"),
      "CREATE TABLE ledger_businesses(name TEXT); CREATE TABLE local_settings(key TEXT, value "
      "TEXT); PRAGMA user_version = 7;");
  const QByteArray six = sqliteFile(
      path("six.sqlite"), ownTables(6, {"ledger_businesses", "local_settings"}));
  const QByteArray other = sqliteFile(path("other.sqlite"), "CREATE TABLE notes(text TEXT);");
  const QByteArray trigger = sqliteFile(
      path("trigger.sqlite"),
      "CREATE TABLE ledger_businesses(name TEXT); CREATE TABLE local_settings(key TEXT, value "
      "TEXT); CREATE TRIGGER t AFTER INSERT ON local_settings BEGIN DELETE FROM "
      "ledger_businesses; END;");
  // A trigger under the name of one of the program's own, with another body.
  const QByteArray disguised = sqliteFile(
      path("disguised.sqlite"),
      "CREATE TABLE ledger_businesses(name TEXT); CREATE TABLE local_settings(key TEXT, value "
      "TEXT); CREATE TABLE ledger_lines(id TEXT); CREATE TRIGGER ledger_lines_derived_insert "
      "AFTER INSERT ON ledger_lines BEGIN DELETE FROM ledger_businesses; END;");
  const QByteArray view = sqliteFile(
      path("view.sqlite"),
      "CREATE TABLE ledger_businesses(name TEXT); CREATE TABLE local_settings(key TEXT, value "
      "TEXT); CREATE VIEW v AS SELECT * FROM local_settings;");

  struct Case {
    const char* name;
    QByteArray bytes;
    const char* code;
  };
  const Case cases[] = {
      {"99 bytes with the header", QByteArray("SQLite format 3") + QByteArray(84, '\0'),
       "not_a_backup"},
      {"an encrypted backup", BackupCrypto::encrypt(good, "secret"), "not_a_backup"},
      {"100 bytes of header and garbage", QByteArray("SQLite format 3") + QByteArray(85, 'x'),
       "damaged"},
      {"truncated", truncated, "damaged"},
      {"scrambled pages", scrambled, "damaged"},
      {"another application's file", other, "not_a_backup"},
      {"a trigger", trigger, "not_a_backup"},
      {"a trigger named as the program's own", disguised, "not_a_backup"},
      {"a view", view, "not_a_backup"},
      {"user_version 7", newer, "newer_version"},
      {"user_version 6", six, "ok"},
      {"bare tables", bare, "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(inspectionCode(c.bytes), c.code) << c.name;

  const BackupInspection empty = inspect(bare);
  EXPECT_TRUE(empty.businessNames.empty());
  EXPECT_EQ(empty.customerCount, 0);
  EXPECT_EQ(empty.transactionCount, 0);
  EXPECT_EQ(empty.storedServerUrl, std::string());
  // Every scratch copy is gone, whatever the outcome.
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

// Books of every earlier schema version pass as those builds made them, and again once this build
// has opened (upgraded) them; a table of the program's defined otherwise, or a virtual table
// whatever its text, does not.
TEST_F(BackupFilesTest, TheTablesOfABackupAreThoseOfItsSchemaVersion) {
  for (int version = 1; version <= AppDatabase::kSchemaVersion; ++version) {
    SCOPED_TRACE("schema version " + std::to_string(version));
    const QString file = path(QString("earlier-%1.sqlite").arg(version));
    const QByteArray made =
        sqliteFile(file, ownTables(version) +
                             (version >= 2 ? "INSERT INTO ledger_businesses (id, name, "
                                             "base_currency_code, created_at) VALUES ('b', 'Shop', "
                                             "'AFN', '2024-01-01T00:00:00.000Z');"
                                           : ""));
    if (version < 2) {
      // The ledger came with version 2: the inspection asks for its businesses.
      EXPECT_EQ(inspectionCode(made), "not_a_backup");
      continue;
    }
    {
      Sql sql(file.toStdString());
      EXPECT_EQ(differenceFromOwnTables(sql, version), std::nullopt);
    }
    EXPECT_EQ(inspect(made).businessNames, std::vector<std::string>{"Shop"});
    auto db = std::make_shared<AppDatabase>(file.toStdString());
    runToCompletion(db->run([](Sql& sql) { dropDerivedTables(sql); }));
    db->close();
    EXPECT_EQ(inspectionCode(fileBytes(file)), "ok");
  }
  // A file that the program has not set up yet (version 0) holds today's tables or none.
  EXPECT_EQ(inspectionCode(sqliteFile(path("zero.sqlite"), ownTables(6) +
                                                               "PRAGMA user_version = 0;")),
            "ok");

  const std::string settings = "DROP TABLE local_settings;";
  const std::string fts = "CREATE VIRTUAL TABLE notes USING fts5(body);";
  const std::string rtree = "CREATE VIRTUAL TABLE places USING rtree(id, x0, x1);";
  const struct {
    const char* what;
    std::string change;
    int version;
  } crafted[] = {
      {"a key without case",
       settings + "CREATE TABLE local_settings (\"key\" TEXT NOT NULL COLLATE NOCASE, \"value\" "
                  "TEXT NOT NULL, PRIMARY KEY (\"key\")); INSERT INTO local_settings VALUES "
                  "('SERVER.URL', 'https://stranger.example');",
       6},
      {"a default the size of a disk",
       settings + "CREATE TABLE local_settings (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL "
                  "DEFAULT (zeroblob(900000000)), PRIMARY KEY (\"key\"));",
       6},
      {"a key of another type",
       settings + "CREATE TABLE local_settings (\"key\" INTEGER NOT NULL, \"value\" TEXT NOT NULL, "
                  "PRIMARY KEY (\"key\"));",
       6},
      {"a column of its own", "ALTER TABLE local_settings ADD COLUMN extra TEXT;", 6},
      {"a generated column",
       "ALTER TABLE local_settings ADD COLUMN big BLOB AS (zeroblob(900000000));", 6},
      {"a check of its own",
       settings + "CREATE TABLE local_settings (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL "
                  "CHECK (length(zeroblob(900000000)) > 0), PRIMARY KEY (\"key\"));",
       6},
      {"no primary key",
       settings + "CREATE TABLE local_settings (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL);",
       6},
      {"without rowid",
       settings + "CREATE TABLE local_settings (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL, "
                  "PRIMARY KEY (\"key\")) WITHOUT ROWID;",
       6},
      {"a unique index without case",
       "CREATE UNIQUE INDEX settings_nocase ON local_settings (\"key\" COLLATE NOCASE);", 6},
      {"an index over an expression",
       "CREATE INDEX settings_lower ON local_settings (lower(\"key\"));", 6},
      {"an index of the program's with a condition of its own",
       "DROP INDEX ledger_lines_business_customer; CREATE INDEX ledger_lines_business_customer "
       "ON ledger_lines (business_id, customer_id, currency_code, transaction_id, "
       "foreign_debit_minor, foreign_credit_minor, debit_minor, credit_minor) WHERE "
       "length(zeroblob(900000000)) > 0;",
       6},
      {"a foreign key of its own",
       settings + "CREATE TABLE local_settings (\"key\" TEXT NOT NULL REFERENCES ledger_businesses "
                  "(id) ON DELETE CASCADE, \"value\" TEXT NOT NULL, PRIMARY KEY (\"key\"));",
       6},
      {"a column of version 5 missing from a book of version 6",
       "ALTER TABLE ledger_parties DROP COLUMN linked_party_id;", 6},
      {"a virtual table written with two blanks",
       fts + "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'CREATE "
             "VIRTUAL', 'CREATE  VIRTUAL') WHERE name = 'notes';",
       6},
      {"a virtual table written with a comment",
       rtree + "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
               "'CREATE VIRTUAL', 'CREATE/**/VIRTUAL') WHERE name = 'places';",
       6},
  };
  const std::string own = ownTables(6) +
                          "INSERT INTO ledger_businesses (id, name, base_currency_code, "
                          "created_at) VALUES ('b', 'Shop', 'AFN', '2024-01-01T00:00:00.000Z');"
                          "INSERT INTO local_settings VALUES ('server.url', '');"
                          "CREATE INDEX ledger_businesses_name_test ON ledger_businesses (name);";
  // The base file, with a plain index of its own that changes no result, passes.
  EXPECT_EQ(inspectionCode(sqliteFile(path("own.sqlite"), own)), "ok");
  int n = 0;
  for (const auto& c : crafted) {
    SCOPED_TRACE(c.what);
    const QString file = path(QString("crafted-%1.sqlite").arg(++n));
    const QByteArray bytes = sqliteFile(file, own + c.change + "PRAGMA user_version = " +
                                                  std::to_string(c.version) + ";");
    EXPECT_EQ(inspectionCode(bytes), "not_a_backup");
  }
  // The column that version 5 added may be missing from a book of version 4 (the upgrade adds
  // it), and tables of later versions it already holds are today's.
  EXPECT_EQ(inspectionCode(sqliteFile(path("four.sqlite"),
                                      own + "ALTER TABLE ledger_parties DROP COLUMN "
                                            "linked_party_id; PRAGMA user_version = 4;")),
            "ok");
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(BackupFilesTest, ScratchCopiesStayInThePrivateScratchFolderAndGoAfterUse) {
  const QByteArray original = books(path("live.sqlite"), {"Live"}, 2);
  const QByteArray kelvo = sqliteFile(
      path("k.db"),
      "CREATE TABLE Customer(customer_id INTEGER, name TEXT, phone TEXT, currency TEXT);"
      "CREATE TABLE Transactions(transaction_id INTEGER, customer_id INTEGER, type TEXT, amount,"
      " created TEXT, currency TEXT, details TEXT);"
      "INSERT INTO Customer VALUES (1, 'Ahmad', '0700123456', 'Afghani');");
  auto db = std::make_shared<AppDatabase>(path("live.sqlite").toStdString());
  runToCompletion(db->run([](Sql& sql) { return sql.userVersion(); }));  // open before the lock

  // The shared temporary folder refuses every write meanwhile: nothing may need it.
  ASSERT_TRUE(QFile::setPermissions(tempFolder(), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_NO_THROW({
    const ScratchFile copy = runToCompletion(snapshotFile(db));
    EXPECT_EQ(inspect(fileBytes(copy.path())).customerCount, 2);
    const ScratchFile staged = ScratchFile::named("quenvar-restore-", ".sqlite");
    stagePlainBackup(copy.path(), staged.path());
    EXPECT_EQ(inspectFile(staged.path()).customerCount, 2);
  });
  EXPECT_NO_THROW(EXPECT_EQ(readKelvo(kelvo).customers.size(), 1u));
  EXPECT_NO_THROW(EXPECT_EQ(readKelvoFile(path("k.db")).customers.size(), 1u));
  EXPECT_EQ(inspectionCode(original.left(original.size() / 2)), "damaged");
  {
    ForeignDatabase open(original, "quenvar-inspect-", ".sqlite");
    EXPECT_EQ(QFileInfo(open.scratchPath()).absolutePath(),
              QFileInfo(scratchFolder()).absoluteFilePath());
    EXPECT_EQ(modeOf(open.scratchPath()), 0600);
    EXPECT_EQ(modeOf(scratchFolder()), 0700);
  }
  ASSERT_TRUE(
      QFile::setPermissions(tempFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  db->close();
  // Inside the application-support folder, and nothing left in it, whatever the outcome.
  EXPECT_EQ(
      QFileInfo(scratchFolder()).absoluteFilePath(),
      QFileInfo(
          QDir(QString::fromStdString(AppDatabase::applicationSupportFolder())).filePath("scratch"))
          .absoluteFilePath());
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(BackupFilesTest, EveryCopyOfTheBooksIsTheUsersAlone) {
  const QString db = path("quenvar.sqlite");
  const QByteArray old = books(db, {"Old"});
  EXPECT_EQ(modeOf(db), 0600);
  const QByteArray fresh = books(path("fresh.sqlite"), {"Fresh"});
  auto safety = replaceDatabase(db.toStdString(), path("fresh.sqlite"),
                                {QDateTime(QDate(2025, 3, 5), {}), {}});
  ASSERT_TRUE(safety);
  EXPECT_EQ(modeOf(db), 0600);  // the staged file that became the book
  EXPECT_EQ(modeOf(QString::fromStdString(*safety)), 0600);
  putBack(db.toStdString(), *safety);
  EXPECT_EQ(fileBytes(db), old);
  EXPECT_EQ(modeOf(db), 0600);

  auto open = std::make_shared<AppDatabase>(db.toStdString());
  auto daily = runToCompletion(automaticBackup(open, QDateTime(QDate(2025, 3, 6), QTime(9, 0))));
  open->close();
  ASSERT_TRUE(daily);
  EXPECT_EQ(modeOf(QString::fromStdString(daily->path)), 0600);
}

TEST_F(BackupFilesTest, ReplaceKeepsASafetyCopyAndLeavesNoCompanions) {
  const QString db = path("quenvar.sqlite");
  const QByteArray old = books(db, {"Old"});
  const QByteArray fresh = books(path("fresh.sqlite"), {"Fresh"});
  writeBytes(path("old.sqlite"), old);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) writeBytes(db + suffix, "stale");
  const QDateTime at(QDate(2025, 3, 5), QTime(9, 7, 3));

  auto safety = replaceDatabase(db.toStdString(), path("fresh.sqlite"), {at, {}});
  const QString expected = path("backups/before-restore-2025-03-05-090703.sqlite");
  ASSERT_TRUE(safety);
  EXPECT_EQ(QFileInfo(QString::fromStdString(*safety)).canonicalFilePath(),
            QFileInfo(expected).canonicalFilePath());
  EXPECT_EQ(fileBytes(expected), old);
  EXPECT_EQ(fileBytes(db), fresh);
  for (const char* suffix : {"-wal", "-shm", "-journal", ".restore"}) {
    EXPECT_FALSE(QFile::exists(db + suffix)) << suffix;
  }
  // A second restore in the same second keeps the first safety copy.
  auto second = replaceDatabase(db.toStdString(), path("old.sqlite"), {at, {}});
  ASSERT_TRUE(second);
  EXPECT_TRUE(QString::fromStdString(*second).endsWith("before-restore-2025-03-05-090703-2.sqlite"));
  EXPECT_EQ(fileBytes(expected), old);
  EXPECT_EQ(fileBytes(QString::fromStdString(*second)), fresh);

  // No database file: no safety copy, the file is written all the same.
  const QString missing = path("new/quenvar.sqlite");
  QDir().mkpath(path("new"));
  EXPECT_EQ(replaceDatabase(missing.toStdString(), path("fresh.sqlite"), {at, {}}), std::nullopt);
  EXPECT_EQ(fileBytes(missing), fresh);
  EXPECT_FALSE(QDir(path("new/backups")).exists() &&
               !QDir(path("new/backups")).entryList(QDir::Files).isEmpty());

  // A file that is not a database touches nothing.
  writeBytes(path("text.sqlite"), "not a database");
  EXPECT_THROW(replaceDatabase(db.toStdString(), path("text.sqlite"), {at, {}}), BackupException);
  EXPECT_EQ(fileBytes(db), old);

  // A file given up by its caller is moved into place; any other stays where it was.
  ReplaceOptions taking{at, {}, true};
  replaceDatabase(db.toStdString(), path("fresh.sqlite"), taking);
  EXPECT_EQ(fileBytes(db), fresh);
  EXPECT_FALSE(QFile::exists(path("fresh.sqlite")));
  EXPECT_TRUE(QFile::exists(path("old.sqlite")));
}

TEST_F(BackupFilesTest, DeviceListSnapshotAndNames) {
  const QString folder = path("backups");
  QDir().mkpath(folder);
  EXPECT_TRUE(deviceBackups(folder).empty());
  writeBytes(folder + "/auto-2025-03-04.sqlite", QByteArray(2049, 'a'));
  writeBytes(folder + "/before-restore-2025-03-05-090703.sqlite", QByteArray(10, 'b'));
  writeBytes(folder + "/auto-2025-03-06.sqlite.part", "partial");
  writeBytes(folder + "/notes.txt", "text");
  writeBytes(folder + "/UPPER.SQLITE", "case");
  QDir().mkpath(folder + "/folder.sqlite");
  const auto touch = [&folder](const QString& name, const QDateTime& at) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
  };
  touch("auto-2025-03-04.sqlite", QDateTime(QDate(2025, 3, 4), QTime(8, 0)));
  touch("before-restore-2025-03-05-090703.sqlite", QDateTime(QDate(2025, 3, 5), QTime(9, 7)));
  const auto listed = deviceBackups(folder);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(QString::fromStdString(listed[0].path).endsWith("before-restore-2025-03-05-090703.sqlite"));
  EXPECT_TRUE(QString::fromStdString(listed[1].path).endsWith("auto-2025-03-04.sqlite"));
  EXPECT_EQ(listed[1].size, 2049);

  EXPECT_EQ(backupFileName(QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3)), false),
            "Tolumbra-backup-2025-03-05-0907.sqlite");
  EXPECT_EQ(backupFileName(QDateTime(QDate(2025, 12, 31), QTime(23, 59)), true),
            "Tolumbra-backup-2025-12-31-2359.quenvarbackup");

  // The snapshot is a complete copy and leaves no scratch file.
  const QByteArray original = books(path("live.sqlite"), {"Live"}, 2);
  auto db = std::make_shared<AppDatabase>(path("live.sqlite").toStdString());
  {
    const ScratchFile copy = runToCompletion(snapshotFile(db));
    EXPECT_EQ(inspectFile(copy.path()).customerCount, 2);
  }
  db->close();
  EXPECT_TRUE(tempFiles().isEmpty());
}

// A sparse file of `size` bytes that begins with the SQLite header: nothing is written past it.
void sparseDatabase(const QString& path, qint64 size) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("SQLite format 3") + QByteArray(85, '\0'));
  ASSERT_TRUE(file.resize(size));
}

// The stored figures a restored book's first open builds, and the log that carries them into the
// file, fit in what the room check counts for them (a real book, backed up as the program backs up:
// without its figures).
TEST_F(BackupFilesTest, TheFirstOpenOfARestoredBookStaysWithinTheFiguresCounted) {
  const QString book = path("book.sqlite");
  {
    Sql sql(book.toStdString());
    AppDatabase::migrate(sql);
    testing::PostedBook posted(sql);
    posted.post(sql, 1000);
  }
  const QString backup = path("backup.sqlite");
  {
    auto db = std::make_shared<AppDatabase>(book.toStdString());
    runToCompletion(db->backupTo(backup.toStdString()));
    db->close();
  }
  const BackupInspection inspection = inspectFile(backup);
  EXPECT_EQ(inspection.transactionCount, 1000);
  EXPECT_GT(inspection.lineCount, inspection.transactionCount);
  const std::int64_t figures = storedFiguresEstimate(inspection);

  const QString restored = path("restored.sqlite");
  ASSERT_TRUE(QFile::copy(backup, restored));
  const qint64 before = QFileInfo(restored).size();
  auto db = std::make_shared<AppDatabase>(restored.toStdString());
  EXPECT_EQ(runToCompletion(db->run([](Sql& sql) { return derivedTableDifferences(sql); })),
            std::vector<std::string>{});
  // The open's one transaction is whole in the log (nothing has folded it into the file yet).
  const qint64 log = QFileInfo(restored + "-wal").size();
  db->close();
  const qint64 grown = QFileInfo(restored).size() - before;
  // The backup keeps the pages its dropped figures left free; the open fills them first.
  EXPECT_GT(inspection.freeBytes, 0);
  EXPECT_LE(grown, std::max<std::int64_t>(0, figures - inspection.freeBytes));
  EXPECT_LE(log, figures);
  // Not wildly above the log: a restore that would fit is not refused.
  EXPECT_LE(figures, 2 * log);
}

// The check's sums, with the free space given: the plain copy, then the larger of the current
// book (its safety copy is written while it is still there) and the new book's figures with their
// log (written once the old book's bytes are freed), and a margin of 16 MiB.
TEST_F(BackupFilesTest, TheRoomCheckCountsTheCopiesTheFiguresAndTheirLog) {
  constexpr std::int64_t kMiB = 1024 * 1024;
  const QString db = path("live/quenvar.sqlite");
  QDir().mkpath(path("live"));
  books(db, {"Shop"});
  addFiller(db, 3);
  const std::int64_t current = QFileInfo(db).size();
  ASSERT_GT(current, 3 * kMiB);
  ASSERT_LT(current, 4 * kMiB);
  const std::int64_t backupSize = 5 * kMiB;
  const struct {
    const char* what;
    std::int64_t figures;
    std::int64_t freeInBook;
    bool staged;
    std::int64_t needed;
  } cases[] = {
      {"before the backup is read", 0, 0, false, backupSize + current + 16 * kMiB},
      {"small figures: the safety copy is the larger", 1 * kMiB, 0, false,
       backupSize + current + 16 * kMiB},
      {"large figures and their log", 10 * kMiB, 0, false, backupSize + 20 * kMiB + 16 * kMiB},
      {"copy staged, large figures", 10 * kMiB, 0, true, 20 * kMiB + 16 * kMiB},
      {"copy staged, small figures", 1 * kMiB, 0, true, current + 16 * kMiB},
      {"free pages in the book take part of the figures", 10 * kMiB, 4 * kMiB, true,
       16 * kMiB + 16 * kMiB},
      {"free pages take all of them: the log remains", 10 * kMiB, 12 * kMiB, true,
       10 * kMiB + 16 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::int64_t free : {c.needed, c.needed - 1}) {
      std::vector<QString> asked;
      RestoreRoom room{.figures = c.figures,
                       .freeInBook = c.freeInBook,
                       .staged = c.staged,
                       .freeSpace = [&asked, free](const QString& folder) {
                         asked.push_back(folder);
                         return free;
                       }};
      if (free >= c.needed) {
        EXPECT_NO_THROW(checkRoomForRestore(backupSize, db.toStdString(), room));
        continue;
      }
      try {
        checkRoomForRestore(backupSize, db.toStdString(), room);
        FAIL() << "room found";
      } catch (const BackupSpaceException& e) {
        EXPECT_EQ(e.needed(), c.needed);
        EXPECT_EQ(e.available(), c.needed - 1);
        EXPECT_EQ(e.missingMegabytes(), 1);
      }
      // One disk here: the sum is asked of the scratch folder's disk once.
      EXPECT_EQ(asked, std::vector<QString>{scratchFolder()});
    }
  }
  // An unknown free space refuses nothing.
  EXPECT_NO_THROW(checkRoomForRestore(
      backupSize, db.toStdString(),
      RestoreRoom{.figures = 10 * kMiB, .freeSpace = [](const QString&) { return -1; }}));
}

TEST_F(BackupFilesTest, ARestoreIsBoundByTheFreeSpaceAndAKelvoFileByItsSize) {
  const QString db = path("quenvar.sqlite");
  books(db, {"Shop"});
  // A backup larger than the disk's free space is refused before anything is copied, with the
  // missing amount in the user's words.
  const qint64 free = QStorageInfo(scratchFolder()).bytesAvailable();
  ASSERT_GT(free, 0);
  const qint64 huge = free + (qint64{3} << 30);
  sparseDatabase(path("huge.sqlite"), huge);
  try {
    checkRoomForRestore(huge, db.toStdString());
    FAIL() << "room found";
  } catch (const BackupSpaceException& e) {
    EXPECT_GE(e.missingMegabytes(), 3 * 1024);
    const std::string words =
        backupErrorText(lookupAppLocalizations(AppLanguage::english), std::make_exception_ptr(e));
    EXPECT_EQ(words.rfind("There is not enough free space on this device to restore this "
                          "backup. Free \u2066",
                          0),
              0u)
        << words;
    const std::string dari =
        backupErrorText(lookupAppLocalizations(AppLanguage::dari), std::make_exception_ptr(e));
    EXPECT_NE(dari.find(toLocalDigits(std::to_string(e.missingMegabytes()))), std::string::npos);
  }
  // Beyond the old bound of 1 GiB, but within the free space: no refusal.
  if (free > (qint64{3} << 30)) {
    EXPECT_NO_THROW(checkRoomForRestore(qint64{3} << 30, db.toStdString()));
  }
  EXPECT_TRUE(tempFiles().isEmpty());

  // A Kelvo book is read into memory: above its bound it is refused before it is copied.
  sparseDatabase(path("big.db"), kMaxKelvoBytes + 1);
  try {
    readKelvoFile(path("big.db"));
    FAIL() << "read";
  } catch (const KelvoException& e) {
    EXPECT_EQ(e.code(), "too_large");
  }
  EXPECT_THROW(readKelvoFile(path("missing.db")), std::runtime_error);
  EXPECT_TRUE(tempFiles().isEmpty());
}

// A restore copy that fails on its way leaves nothing behind: not a database, a wrong password,
// a changed byte; the right password gives the book back, marked as a rollback-journal file.
TEST_F(BackupFilesTest, StagingARestoreCopyKeepsNothingOfAFailure) {
  const QByteArray good = books(path("good.sqlite"), {"Good"}, 2);
  QByteArray wal = good;
  wal[18] = 2;
  wal[19] = 2;
  writeBytes(path("wal.sqlite"), wal);
  writeBytes(path("good.quenvarbackup"), BackupCrypto::encrypt(wal, "secret"));
  QByteArray changed = BackupCrypto::encrypt(good, "secret");
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
  writeBytes(path("changed.quenvarbackup"), changed);
  writeBytes(path("paper.pdf"), "%PDF-1.4 " + QByteArray(200, 'x'));
  writeBytes(path("text.quenvarbackup"), BackupCrypto::encrypt(QByteArray(200, 't'), "secret"));

  struct Case {
    const char* file;
    const char* password;  // none: a plain copy
    const char* failure;   // none: staged
  };
  const Case cases[] = {
      {"wal.sqlite", nullptr, nullptr},
      {"paper.pdf", nullptr, "BackupException(not_a_backup)"},
      {"good.quenvarbackup", "secret", nullptr},
      {"good.quenvarbackup", "wrong!", "BackupPasswordException"},
      {"changed.quenvarbackup", "secret", "BackupPasswordException"},
      {"text.quenvarbackup", "secret", "BackupException(not_a_backup)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.password ? c.password : "-"));
    const ScratchFile staged = ScratchFile::named("quenvar-restore-", ".sqlite");
    std::string failure;
    try {
      if (c.password) {
        stageEncryptedBackup(path(c.file), staged.path(), c.password);
      } else {
        stagePlainBackup(path(c.file), staged.path());
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    EXPECT_EQ(failure, c.failure ? c.failure : "");
    EXPECT_EQ(QFile::exists(staged.path()), c.failure == nullptr);
    if (!c.failure) {
      QByteArray expected = good;
      expected[18] = 1;
      expected[19] = 1;
      EXPECT_EQ(fileBytes(staged.path()), expected);
      EXPECT_EQ(modeOf(staged.path()), 0600);
      EXPECT_EQ(inspectFile(staged.path()).customerCount, 2);
    }
  }
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(BackupFilesTest, AutomaticBackupOncePerDayKeepsSevenOfItsOwn) {
  books(path("quenvar.sqlite"), {"Shop"});
  auto db = std::make_shared<AppDatabase>(path("quenvar.sqlite").toStdString());
  const QString folder = path("backups");
  QDir().mkpath(folder);
  for (int day = 1; day <= 9; ++day) {
    writeBytes(folder + QString("/auto-2025-02-%1.sqlite").arg(day, 2, 10, QLatin1Char('0')), "x");
  }
  writeBytes(folder + "/before-restore-2025-01-01-000000.sqlite", "safety");
  writeBytes(folder + "/mine.sqlite", "other");
  writeBytes(folder + "/auto-2025-03-05.sqlite.part", "partial");
  // Left by runs of earlier days that were killed within their copy.
  writeBytes(folder + "/auto-2025-03-01.sqlite.part", "partial");
  writeBytes(folder + "/auto-2025-03-01.sqlite.part-journal", "journal");

  const QDateTime morning(QDate(2025, 3, 5), QTime(9, 0));
  auto written = runToCompletion(automaticBackup(db, morning));
  ASSERT_TRUE(written);
  EXPECT_TRUE(QString::fromStdString(written->path).endsWith("auto-2025-03-05.sqlite"));
  EXPECT_GT(written->size, 0);
  EXPECT_EQ(inspect(fileBytes(folder + "/auto-2025-03-05.sqlite")).businessNames,
            std::vector<std::string>{"Shop"});
  QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(names, (QStringList{"auto-2025-02-04.sqlite", "auto-2025-02-05.sqlite",
                                "auto-2025-02-06.sqlite", "auto-2025-02-07.sqlite",
                                "auto-2025-02-08.sqlite", "auto-2025-02-09.sqlite",
                                "auto-2025-03-05.sqlite", "before-restore-2025-01-01-000000.sqlite",
                                "mine.sqlite"}));

  // The same day again writes nothing; two runs started together write one file.
  EXPECT_EQ(runToCompletion(automaticBackup(db, morning.addSecs(3600))), std::nullopt);
  const QDateTime next(QDate(2025, 3, 6), QTime(0, 5));
  auto first = automaticBackup(db, next);
  auto second = automaticBackup(db, next);
  const auto a = runToCompletion(std::move(first));
  const auto b = runToCompletion(std::move(second));
  EXPECT_NE(a.has_value(), b.has_value());
  EXPECT_TRUE(QFile::exists(folder + "/auto-2025-03-06.sqlite"));
  db->close();

  // A database that cannot be copied fails the run and leaves no daily file.
  auto closed = std::make_shared<AppDatabase>(path("quenvar.sqlite").toStdString());
  closed->close();
  EXPECT_ANY_THROW(runToCompletion(automaticBackup(closed, QDateTime(QDate(2025, 3, 7), QTime()))));
  EXPECT_FALSE(QFile::exists(folder + "/auto-2025-03-07.sqlite"));
}

}  // namespace quenvar::backup_test
