/*
 * Writes backup copies of the book, prepares and judges files to be restored, and swaps a restored
 * file into the book's place. Staging gives a plain database file, which inspectFile can judge and
 * replaceDatabase puts in place after making a safety copy; putBack returns to such a copy. New
 * content is written under another name, synced and then renamed, so the final name does not show
 * a half-written file. The swap removes the old book's SQLite companion files, so no connection
 * may have the book open at that time. Automatic daily copies take their own path and are
 * serialised by one lock.
 */
#include "backup/backup_files_io.h"

#include "backup/backup_crypto.h"
#include "backup/backup_errors.h"
#include "backup/backup_schema.h"
#include "backup/foreign_database.h"
#include "database/app_database.h"
#include "database/derived_tables.h"
#include "platform/async.h"
#include "platform/private_files.h"
#include "platform/sql.h"
#include "services/settings_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quenvar {

namespace {

constexpr int kKeptAutomaticBackups = 7;

// Wide characters on Windows and Qt's file name encoding elsewhere, so names outside ASCII reach
// std::filesystem intact.
std::filesystem::path fsPath(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void fileFailure(const QString& what, const QString& path, const QString& why) {
  throw std::runtime_error((what + " " + native(path) + ": " + why).toStdString());
}

// On POSIX systems a rename is sure to survive a power loss only once its folder is synced as
// well. This is done as far as possible: a folder that cannot be opened or synced raises no error.
void syncFolder(const QString& folder) {
#ifndef _WIN32
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
#else
  (void)folder;
#endif
}

void renameOver(const QString& from, const QString& to) {
  std::error_code error;
  // std::filesystem::rename replaces an existing target, where QFile::rename would refuse. Both
  // paths have to be on one file system.
  std::filesystem::rename(fsPath(from), fsPath(to), error);
  if (error) fileFailure("Could not rename", from, QString::fromStdString(error.message()));
  syncFolder(QFileInfo(to).absolutePath());
}

// Runs `write` from the file `from` into the new private file `to` (mode 0600), then syncs it;
// on any failure `to` is removed.
void writeThrough(const QString& from, const QString& to,
                  const std::function<void(QFile&, QFile&)>& write) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) fileFailure("Could not read", from, in.errorString());
  QFile out(to);
  // Opened before the try block, so when `to` cannot be opened, whatever stands under that name is
  // not removed.
  if (!openPrivateFile(out)) fileFailure("Could not write", to, out.errorString());
  try {
    write(in, out);
    // flush hands Qt's own buffer to the system; syncing before that would miss the last bytes.
    if (!out.flush()) fileFailure("Could not write", to, out.errorString());
    syncOpenFile(out);
  } catch (...) {
    // Closed first, because Windows does not delete a file that is still open.
    out.close();
    QFile::remove(to);
    throw;
  }
}

// A staged restore copy: a database (else "not_a_backup" and the copy removed), marked as a
// rollback-journal file.
void markStaged(const QString& staged) {
  try {
    if (!startsAsDatabase(staged)) throw BackupException("not_a_backup");
    markRollbackJournal(staged);
  } catch (...) {
    QFile::remove(staged);
    throw;
  }
}

// Renames a synced file to `to` when both are on one disk; false (nothing changed) otherwise.
bool moveDurably(const QString& from, const QString& to) {
  std::error_code error;
  std::filesystem::rename(fsPath(from), fsPath(to), error);
  // Any rename error counts, not just two different disks; the caller then falls back to copying.
  if (error) return false;
  syncFolder(QFileInfo(to).absolutePath());
  return true;
}

// Copies a file under a temporary name in the target's folder (mode 0600), synced, then renames
// it over the target. `written` runs when the copy is whole under its temporary name, before the
// rename (tests look at the folder there, as a kill would leave it).
void copyDurably(const QString& from, const QString& to,
                 const std::function<void()>& written = {}) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) fileFailure("Could not read", from, source.errorString());
  // In the target's own folder, so the rename stays on one disk. The name does not end in
  // ".sqlite", so deviceBackups does not list a copy that was cut off.
  const QString part = to + ".part-" + microsText();
  QFile target(part);
  if (!openPrivateFile(target)) fileFailure("Could not write", part, target.errorString());
  try {
    copyStream(source, target);
    if (!target.flush()) fileFailure("Could not write", to, target.errorString());
    syncOpenFile(target);
    // Closed before the rename, since Windows may refuse to rename an open file.
    target.close();
    if (written) written();
    renameOver(part, to);
  } catch (...) {
    target.close();
    QFile::remove(part);
    throw;
  }
}

QString companion(const QString& database, const char* suffix) {
  return database + QString::fromLatin1(suffix);
}

// "-shm" does not count: it is only an index into the WAL and holds no data of its own, while the
// other two may hold what the main file lacks.
bool hasCompanions(const QString& database) {
  return QFile::exists(companion(database, "-wal")) ||
         QFile::exists(companion(database, "-journal"));
}

// Opening the file rolls a hot journal back; closing the last connection checkpoints a WAL.
void settle(const QString& database) {
  // Needs write access, because both the rollback and the checkpoint change the file.
  Sql sql(native(database).toStdString(), Sql::OpenMode::readWrite);
  // SQLite reads nothing on opening alone; this first query makes it look at the file and recover
  // it.
  sql.select("SELECT COUNT(*) AS n FROM sqlite_master");
  // Moves the WAL's content into the main file and cuts the WAL to zero length.
  sql.select("PRAGMA wal_checkpoint(TRUNCATE)");
}

// The new file is whole before anything of the old book is touched, and the rename comes last.
// `beforeStep` is called ahead of each step with its name; if it throws at "companions" or
// "rename", the ".restore" file stays behind.
void stageAndSwap(const QString& database, const std::function<void(const QString&)>& writeStaging,
                  const std::function<void(std::string_view)>& beforeStep) {
  const QString staging = database + ".restore";
  if (beforeStep) beforeStep("staging");
  writeStaging(staging);
  if (beforeStep) beforeStep("companions");
  // These belong to the old book. Left beside the new file, a WAL or a hot journal could be
  // applied to a database it was not made for.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const QString path = companion(database, suffix);
    if (QFile::exists(path) && !QFile::remove(path)) {
      // The rename has not happened yet, so the old database file still stands under its name.
      QFile::remove(staging);
      fileFailure("Could not remove", path, "the file is in use or protected");
    }
  }
  if (beforeStep) beforeStep("rename");
  try {
    renameOver(staging, database);
  } catch (...) {
    QFile::remove(staging);
    throw;
  }
}

// Pads to two digits, so that names built from dates sort in the order of time: day 7 gives "07",
// which comes before "10".
QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

QString dateText(const QDate& date) {
  return QString::number(date.year()) + "-" + twoDigits(date.month()) + "-" + twoDigits(date.day());
}

std::chrono::system_clock::time_point timePointOf(const QDateTime& at) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// Triggers, views and virtual tables of a file. A table is virtual by what SQLite made of its
// statement (the table list's kind), or by having no pages of its own (root page 0), whatever
// its stored text looks like.
constexpr std::string_view kCodeObjects =
    "SELECT type, name, sql FROM sqlite_master WHERE type IN ('trigger', 'view') "
    "OR (type = 'table' AND (rootpage IS NULL OR rootpage = 0 OR name IN "
    "(SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'virtual')))";

constexpr std::string_view kCountTransactions = "SELECT COUNT(*) AS n FROM ledger_transactions";
constexpr std::string_view kCountLines = "SELECT COUNT(*) AS n FROM ledger_lines";
constexpr std::string_view kCountInvoices = "SELECT COUNT(*) AS n FROM ledger_invoices";
constexpr std::string_view kCountInvoiceLines = "SELECT COUNT(*) AS n FROM ledger_invoice_lines";
// Pages already in the file but unused, in bytes: 100 free pages of 4096 give 409600. New rows can
// fill them before the file has to grow.
constexpr std::string_view kFreeBytes =
    "SELECT f.freelist_count * p.page_size AS n FROM pragma_freelist_count AS f, "
    "pragma_page_size AS p";

// What a restored file must not bring: code that would run with the database (triggers), queries
// in place of tables (views) and virtual tables - apart from the program's own derived tables
// and their triggers, exactly as this build defines them.
bool holdsForeignCode(Sql& sql) {
  bool foreign = false;
  sql.forEach(
      kCodeObjects,
      {}, [&foreign](const SqlRow& row) {
        const auto text = row.optionalText("sql");
        // An object without stored SQL cannot be compared with the program's own and counts as
        // foreign too. One such object is enough to refuse the file.
        if (!text || !isDerivedObject(row.text("type"), row.text("name"), *text)) foreign = true;
      });
  return foreign;
}

// The judgement shared by inspectFile and inspect. The checks go from the file's soundness to its
// tables, its code and its version, and figures are read only from a backup that passed them all.
BackupInspection inspectOpen(ForeignDatabase& copy) {
  Sql& sql = copy.sql();
  const auto check = sql.select("PRAGMA integrity_check");
  // A sound database answers with the single text "ok". No row, no column or another type is
  // treated as damage instead of being read blindly.
  if (check.empty() || check.front().size() == 0 || !check.front()[0].isText() ||
      check.front()[0].asText() != "ok") {
    throw BackupException("damaged");
  }
  std::set<std::string> tables;
  for (auto& name : copy.tableNames()) tables.insert(std::move(name));
  if (!tables.count("ledger_businesses") || !tables.count("local_settings") ||
      holdsForeignCode(sql)) {
    throw BackupException("not_a_backup");
  }
  const int version = sql.userVersion();
  // Tested before the tables are compared, so a book of a later schema is reported as newer and
  // not as something foreign.
  if (version > AppDatabase::kSchemaVersion) throw BackupException("newer_version");
  if (version < 0 || differenceFromOwnTables(sql, version)) throw BackupException("not_a_backup");

  BackupInspection inspection;
  for (const SqlRow& row : sql.select("SELECT name FROM ledger_businesses ORDER BY name")) {
    // A NULL name becomes an empty string, so the business still appears in the list.
    inspection.businessNames.push_back(row.optionalText("name").value_or(std::string()));
  }
  if (tables.count("ledger_parties")) {
    inspection.customerCount =
        sql.selectSingle("SELECT COUNT(*) AS n FROM ledger_parties WHERE kind = 'Customer'")
            .integer("n");
  }
  // The rows the first open builds the stored figures from (the room check counts them).
  const auto count = [&sql, &tables](const char* table, std::string_view query) -> std::int64_t {
    // A table the backup lacks counts as 0, where the query itself would fail. Each query has to
    // name its result "n".
    return tables.count(table) ? sql.selectSingle(query).integer("n") : 0;
  };
  inspection.transactionCount = count("ledger_transactions", kCountTransactions);
  inspection.lineCount = count("ledger_lines", kCountLines);
  inspection.invoiceCount = count("ledger_invoices", kCountInvoices);
  inspection.invoiceLineCount = count("ledger_invoice_lines", kCountInvoiceLines);
  inspection.freeBytes = sql.selectSingle(kFreeBytes).integer("n");
  // Read as the settings reader will read the restored book (a key by its bytes, whatever type
  // it is stored as), so a server the restore brings is seen before it is asked for.
  const auto settings = SettingsRepository::readRows(sql);
  if (auto found = settings.find(settings_keys::kServerUrl); found != settings.end()) {
    inspection.storedServerUrl = found->second;
  }
  return inspection;
}

// Keeps the kKeptAutomaticBackups "auto-*.sqlite" files with the greatest names.
void keepNewestDailyCopies(const QString& folder) {
  QStringList kept = QDir(folder).entryList({QStringLiteral("auto-*.sqlite")},
                                            QDir::Files | QDir::Hidden, QDir::NoSort);
  // QDir matches name filters without regard to case, so the exact spelling is tested again before
  // anything may be deleted.
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [](const QString& name) {
                              return !name.startsWith(QLatin1String("auto-")) ||
                                     !name.endsWith(QLatin1String(".sqlite"));
                            }),
             kept.end());
  // The names carry zero-padded dates, so the greatest name is the newest day, whatever the file
  // times say. With 9 copies, those at index 7 and 8 are removed.
  std::sort(kept.begin(), kept.end(), std::greater<QString>());
  for (qsizetype i = kKeptAutomaticBackups; i < kept.size(); ++i) {
    const QString path = QDir(folder).filePath(kept[i]);
    if (!QFile::remove(path)) fileFailure("Could not remove", path, "the file is protected");
  }
}

// The partial daily copies, and their rollback journals, that interrupted runs left: only names of
// the form auto-*.sqlite.part and auto-*.sqlite.part-journal, never a finished copy.
void removeUnfinishedDailyCopies(const QString& folder) {
  const QDir dir(folder);
  for (const QString& name : dir.entryList(
           {QStringLiteral("auto-*.sqlite.part"), QStringLiteral("auto-*.sqlite.part-journal")},
           QDir::Files | QDir::Hidden, QDir::NoSort)) {
    // A failure is ignored here; the caller tests the one partial name it needs itself.
    QFile::remove(dir.filePath(name));
  }
}

// One mutex for the whole process, created on first use.
KeyedMutex& automaticBackupLock() {
  static KeyedMutex mutex;
  return mutex;
}

// Gives nullopt when the day's copy already exists. The database pointer is taken by value, so the
// coroutine keeps the book alive while it is suspended.
QCoro::Task<std::optional<DeviceBackup>> writeDailyCopy(std::shared_ptr<AppDatabase> database,
                                                        QDateTime localTime) {
  QCoro::Task<std::string> locating = databasePathOf(database);
  const QString folder = backupsFolderFor(co_await std::move(locating));
  const QString daily = QDir(folder).filePath(dailyBackupName(localTime));
  if (QFile::exists(daily)) co_return std::nullopt;
  // The finished name appears only with the rename. A run cut short therefore does not pass for
  // the day's copy, and a later run tries again.
  const QString partial = daily + ".part";
  // What interrupted runs left, of this day or an earlier one (runs are serialised in this
  // process, so none is being written now).
  removeUnfinishedDailyCopies(folder);
  // Catches today's leftover if the clean-up above could not delete it, since the copy needs this
  // name free.
  if (QFile::exists(partial) && !QFile::remove(partial)) {
    fileFailure("Could not remove", partial, "the file is in use or protected");
  }
  QCoro::Task<void> copying = database->backupTo(native(partial).toStdString());
  co_await std::move(copying);
  // The rename and the removal of old copies (each as large as the book) run on a worker.
  QCoro::Task<void> keeping = runInBackground([partial, daily, folder] {
    // Renamed before old copies are pruned, so the new copy counts among those kept and a failed
    // rename costs no older one.
    renameOver(partial, daily);
    keepNewestDailyCopies(folder);
  });
  co_await std::move(keeping);
  co_return DeviceBackup{native(daily).toStdString(), timePointOf(localTime),
                         QFileInfo(daily).size()};
}

}  // namespace

// Local time to the second: 9:05:07 ends in "-090507.sqlite". The prefix is not "auto-", so the
// pruning of daily copies leaves these files alone.
QString safetyCopyName(const QDateTime& local) {
  const QTime time = local.time();
  return "before-restore-" + dateText(local.date()) + "-" + twoDigits(time.hour()) +
         twoDigits(time.minute()) + twoDigits(time.second()) + ".sqlite";
}

QString dailyBackupName(const QDateTime& local) {
  return "auto-" + dateText(local.date()) + ".sqlite";
}

QString backupsFolderFor(const std::string& databasePath) {
  std::string path = databasePath;
  // A book in memory has no folder of its own, so the folder of the default database is used.
  if (path.empty() || path == ":memory:") path = AppDatabase::defaultPath();
  const QString folder =
      QDir(QFileInfo(QString::fromStdString(path)).absolutePath()).filePath("backups");
  // The folder is created on the spot, so asking for its path may write to the disk. mkpath also
  // succeeds when it already exists.
  if (!QDir().mkpath(folder)) fileFailure("Could not create", folder, "the folder");
  return native(folder);
}

QCoro::Task<std::string> databasePathOf(std::shared_ptr<AppDatabase> database) {
  QCoro::Task<std::string> asking = database->run([](Sql& sql) { return sql.path(); });
  co_return co_await std::move(asking);
}

// Only picks a free name; it creates no file. If the name is taken, a number is added from 2 on,
// as in "<name>-2.sqlite".
ScratchFile ScratchFile::named(const QString& prefix, const QString& suffix) {
  const QString base = QDir(scratchFolder()).filePath(prefix + microsText());
  QString path = base + suffix;
  for (int n = 2; QFile::exists(path); ++n) path = base + "-" + QString::number(n) + suffix;
  return ScratchFile(native(path));
}

ScratchFile::~ScratchFile() { remove(); }

// Empties the source, so just one of the two objects deletes the file.
ScratchFile::ScratchFile(ScratchFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
  if (this != &other) {
    // The file owned so far is deleted before the other one is taken over; the self-test above
    // keeps an object from deleting its own.
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void ScratchFile::remove() noexcept {
  // Without this test an empty path would delete files named "-journal" or "-wal" in the working
  // folder. It also makes a second call harmless.
  if (path_.isEmpty()) return;
  // The empty suffix is the file itself; the others are what SQLite may have left beside it. A
  // missing file is passed over.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path_ + suffix);
  path_.clear();
}

BackupSpaceException::BackupSpaceException(std::int64_t needed, std::int64_t available)
    : std::runtime_error("Not enough free disk space for the restore: " + std::to_string(needed) +
                         " bytes needed, " + std::to_string(available) + " free"),
      needed_(needed),
      available_(available) {}

std::int64_t BackupSpaceException::missingMegabytes() const {
  constexpr std::int64_t kMegabyte = 1024 * 1024;
  // At least one byte, so the message never says that 0 megabytes are missing. The division rounds
  // up: 1048577 missing bytes give 2.
  const std::int64_t missing = std::max<std::int64_t>(1, needed_ - available_);
  return (missing + kMegabyte - 1) / kMegabyte;
}

QCoro::Task<ScratchFile> snapshotFile(std::shared_ptr<AppDatabase> database) {
  // Owned from the start, so a copy that fails halfway is deleted when the exception leaves. On
  // success the caller gets the file together with the duty to keep the object alive.
  ScratchFile scratch = ScratchFile::named("quenvar-snapshot-", ".sqlite");
  QCoro::Task<void> copying = database->backupTo(scratch.path().toStdString());
  co_await std::move(copying);
  co_return scratch;
}

void encryptBackupFile(const QString& from, const QString& to, std::string_view password,
                       StreamProgress* progress) {
  writeThrough(from, to, [&](QFile& in, QFile& out) {
    BackupCrypto::encryptStream(in, out, password, progress);
  });
}

void decryptBackupFile(const QString& from, const QString& to, std::string_view password,
                       StreamProgress* progress) {
  // Plaintext reaches `to` before the tag is checked; when the check throws, writeThrough deletes
  // the file again.
  writeThrough(from, to, [&](QFile& in, QFile& out) {
    BackupCrypto::decryptStream(in, out, password, progress);
  });
}

// A rough size in bytes, made of a fixed part and an amount per row. With 1000 transactions, 2000
// lines, 500 invoices and 800 invoice lines it is 262144 + 460000 + 270000 + 30000 + 160000 =
// 1182144.
std::int64_t storedFiguresEstimate(const BackupInspection& inspection) {
  // The derived objects' first pages, each index and search index's own.
  constexpr std::int64_t kFixed = std::int64_t{64} * 4096;
  // The statement index, the day counts and the transactions' search index.
  constexpr std::int64_t kPerTransaction = 460;
  // The party and cash account entries, their days and the balances.
  constexpr std::int64_t kPerLine = 135;
  // The invoices' search indexes: a short name per invoice, an item's description, ticket and
  // passenger per line.
  constexpr std::int64_t kPerInvoice = 60;
  constexpr std::int64_t kPerInvoiceLine = 200;
  const auto rows = [](std::int64_t count) { return std::max<std::int64_t>(0, count); };
  return kFixed + rows(inspection.transactionCount) * kPerTransaction +
         rows(inspection.lineCount) * kPerLine + rows(inspection.invoiceCount) * kPerInvoice +
         rows(inspection.invoiceLineCount) * kPerInvoiceLine;
}

// Throws BackupSpaceException when a disk is known to be too small. For a backup of 100 MiB not
// yet staged, a book of 80, figures of 30 and 10 free in the book, growth is 20 and the database
// disk needs max(80, 30 + 20) = 80. One shared disk then needs 100 + 80 + 16 = 196 MiB; separate
// disks need 116 for scratch and 196 for the database.
void checkRoomForRestore(std::int64_t backupSize, const std::string& databasePath,
                         const RestoreRoom& room) {
  // Room kept free beyond the copies themselves: the file system's own needs.
  constexpr std::int64_t kMargin = std::int64_t{16} << 20;
  const QString database = native(QString::fromStdString(databasePath));
  const QString scratch = scratchFolder();
  const QString databaseFolder = QFileInfo(database).absolutePath();
  const QStorageInfo scratchDisk(scratch);
  const QStorageInfo databaseDisk(databaseFolder);
  // Without a book there is no safety copy to make room for.
  const std::int64_t current = QFileInfo(database).exists() ? QFileInfo(database).size() : 0;
  // Both the mount point and the device have to agree before the two folders are counted as one
  // disk.
  const bool oneDisk = scratchDisk.rootPath() == databaseDisk.rootPath() &&
                       scratchDisk.device() == databaseDisk.device();
  const std::int64_t figures = std::max<std::int64_t>(0, room.figures);
  // Free pages inside the book take up the figures first; only the rest makes the file grow.
  const std::int64_t growth = std::max<std::int64_t>(0, figures - room.freeInBook);
  // A backup already staged takes up its scratch space, and the free space measured now reflects
  // that.
  const std::int64_t plainCopy = room.staged ? 0 : backupSize;
  // The database disk, from the safety copy to the new book's first open (see the header).
  const std::int64_t onDatabaseDisk = std::max(current, figures + growth);
  const auto check = [&room](const QString& folder, const QStorageInfo& disk, std::int64_t needed) {
    // Stays -1 when the disk cannot tell its free space; the restore is then not held back.
    std::int64_t available = -1;
    if (room.freeSpace) {
      available = room.freeSpace(folder);
    } else if (disk.isValid()) {
      available = disk.bytesAvailable();
    }
    if (available >= 0 && available < needed) throw BackupSpaceException(needed, available);
  };
  if (oneDisk) {
    // The backup is counted once, because moveDurably can rename the staged file into place on the
    // same disk. On separate disks it has to be copied, so the database disk is charged with
    // backupSize as well.
    check(scratch, scratchDisk, plainCopy + onDatabaseDisk + kMargin);
  } else {
    check(scratch, scratchDisk, plainCopy + kMargin);
    check(databaseFolder, databaseDisk, backupSize + onDatabaseDisk + kMargin);
  }
}

void stagePlainBackup(const QString& source, const QString& staged, StreamProgress* progress) {
  // Looks at the source first, so a large file of another kind is refused before it is copied.
  if (!startsAsDatabase(source)) throw BackupException("not_a_backup");
  writeThrough(source, staged,
               [progress](QFile& in, QFile& out) { copyStream(in, out, progress); });
  markStaged(staged);
}

void stageEncryptedBackup(const QString& source, const QString& staged, std::string_view password,
                          StreamProgress* progress) {
  // The content can be judged only once it is decrypted, so a wrong password is reported before
  // markStaged asks whether this is a database.
  decryptBackupFile(source, staged, password, progress);
  markStaged(staged);
}

BackupInspection inspectFile(const QString& plainFile) {
  if (!startsAsDatabase(plainFile)) throw BackupException("not_a_backup");
  try {
    const std::unique_ptr<ForeignDatabase> copy = ForeignDatabase::inPlace(plainFile);
    return inspectOpen(*copy);
  } catch (const SqlError&) {
    throw BackupException("damaged");
  }
}

// The same judgement as inspectFile, for a backup held in memory.
BackupInspection inspect(const QByteArray& bytes) {
  if (!ForeignDatabase::hasSqliteHeader(bytes)) throw BackupException("not_a_backup");
  try {
    ForeignDatabase copy(bytes, QStringLiteral("quenvar-inspect-"), QStringLiteral(".sqlite"));
    return inspectOpen(copy);
  } catch (const SqlError&) {
    throw BackupException("damaged");
  }
}

std::vector<DeviceBackup> deviceBackups(const QString& backupsFolder) {
  std::vector<DeviceBackup> backups;
  const QFileInfoList entries =
      QDir(backupsFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    // Takes in daily and safety copies alike, while unfinished files, with an ending after
    // ".sqlite", are left out.
    if (!entry.fileName().endsWith(QLatin1String(".sqlite"), Qt::CaseSensitive)) continue;
    backups.push_back(DeviceBackup{native(entry.absoluteFilePath()).toStdString(),
                                   timePointOf(entry.lastModified()), entry.size()});
  }
  // Newest first by the time of last change; files with equal times keep the order of the folder
  // listing.
  std::stable_sort(backups.begin(), backups.end(),
                   [](const DeviceBackup& a, const DeviceBackup& b) { return a.time > b.time; });
  return backups;
}

std::optional<std::string> replaceDatabase(const std::string& databasePath, const QString& restored,
                                           const ReplaceOptions& options) {
  // Tested before anything is touched, so a wrong file leaves the book as it is.
  if (!startsAsDatabase(restored)) throw BackupException("not_a_backup");
  const QString database = native(QString::fromStdString(databasePath));
  const auto& beforeStep = options.beforeStep;
  std::optional<std::string> safetyCopy;
  if (QFile::exists(database)) {
    if (beforeStep) beforeStep("settle");
    // The safety copy takes the main file only, so changes still waiting in a WAL, or a rollback
    // not yet done, have to be settled into it first.
    if (hasCompanions(database)) settle(database);
    if (beforeStep) beforeStep("safety copy");
    const QString folder = backupsFolderFor(databasePath);
    const QString name = safetyCopyName(options.now.value_or(QDateTime::currentDateTime()));
    QString target = QDir(folder).filePath(name);
    // Two restores within one second would share a name. chopped(7) takes off ".sqlite", so the
    // second becomes "...-2.sqlite" and no earlier safety copy is overwritten.
    for (int n = 2; QFile::exists(target); ++n) {
      target = QDir(folder).filePath(name.chopped(7) + "-" + QString::number(n) + ".sqlite");
    }
    // Made durable before the swap begins. If this fails, the exception leaves here and the book
    // is not replaced.
    copyDurably(database, target, [&beforeStep] {
      if (beforeStep) beforeStep("safety copy written");
    });
    safetyCopy = native(target).toStdString();
  }
  const bool take = options.takeFile;
  stageAndSwap(
      database,
      [&restored, take, &beforeStep](const QString& staging) {
        // Clears a ".restore" file that an interrupted run may have left.
        QFile::remove(staging);
        // With takeFile the staged file itself becomes the new book and is gone from its old path.
        // Otherwise, or when it cannot be renamed, it is copied and the original stays.
        if (!take || !moveDurably(restored, staging)) {
          copyDurably(restored, staging, [&beforeStep] {
            if (beforeStep) beforeStep("staging written");
          });
        }
      },
      beforeStep);
  if (beforeStep) beforeStep("done");
  return safetyCopy;
}

// Undoes a replaceDatabase with the path it returned. The current book is replaced without a
// safety copy of its own.
void putBack(const std::string& databasePath, const std::string& safetyCopy) {
  const QString from = native(QString::fromStdString(safetyCopy));
  stageAndSwap(
      native(QString::fromStdString(databasePath)),
      [&from](const QString& staging) {
        QFile::remove(staging);
        // Copied, not moved, so the safety copy remains in the backups folder afterwards.
        copyDurably(from, staging);
      },
      {});
}

QCoro::Task<std::optional<DeviceBackup>> automaticBackup(std::shared_ptr<AppDatabase> database,
                                                         QDateTime localTime) {
  QCoro::Task<KeyedMutex::Guard> locking = automaticBackupLock().lock("automatic backup");
  // The guard lives in this coroutine until the copy is finished. The key is the same for every
  // call, so a second run waits and then finds the day's file in place.
  KeyedMutex::Guard guard = co_await std::move(locking);
  QCoro::Task<std::optional<DeviceBackup>> writing =
      writeDailyCopy(std::move(database), std::move(localTime));
  co_return co_await std::move(writing);
}

}  // namespace quenvar
