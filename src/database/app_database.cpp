#include "database/app_database.h"

#include "core/log_categories.h"
#include "database/derived_tables.h"
#include "platform/private_files.h"
#include "platform/sqlite_setup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quenvar {

namespace {

// SQLite's folder for temporary files is process-wide and is set once, before the first
// connection opens.
void setTemporaryFolderOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    configureSqliteOnce();  // before sqlite3_mprintf starts SQLite
    QByteArray folder = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
    if (!folder.isEmpty() && !sqlite3_temp_directory) {
      sqlite3_temp_directory = sqlite3_mprintf("%s", folder.constData());
    }
  });
}

// Removes the files of `folder` whose names match `pattern` (a wildcard pattern).
void removeMatching(const QString& folder, const QString& pattern) {
  const QDir dir(folder);
  for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden, QDir::NoSort)) {
    QFile::remove(dir.filePath(name));
  }
}

bool hasColumn(Sql& sql, const std::string& table, const std::string& column) {
  auto rows = sql.select("SELECT name FROM pragma_table_info(?)", {table});
  for (const auto& row : rows) {
    if (row.text("name") == column) return true;
  }
  return false;
}

// A new table comes with all its indexes.
void createTable(Sql& sql, const TableSpec& spec) {
  sql.executeScript(spec.createStatement());
  for (const IndexSpec& index : spec.indexes) sql.execute(spec.createIndexStatement(index));
}

// Indexes that earlier builds made and that no statement of this build reads: they only cost
// writes and room in the file. ledger_lines_business_account (business, account) gave way to
// ledger_lines_business_account_amounts, which also held the four amounts of every line (about
// 230 MB at 1,000,000 transactions) while the sums per account are stored apart
// (database/derived_tables.h); the narrow ledger_lines_account finds an account's lines now. They
// are dropped before the current indexes are made, so that a new index takes the pages an old one
// leaves. An earlier build that opens the file makes the index it knows again (every build makes
// the indexes of its schema that a file lacks), and this one drops it again.
constexpr const char* kRetiredIndexes[] = {"ledger_lines_business_account",
                                           "ledger_lines_business_account_amounts"};

// Pages are read through SQLite's page cache (kPageCache), never a memory map: see configure.
constexpr const char* kMapNothing = "PRAGMA mmap_size = 0";
constexpr const char* kPageCache = "PRAGMA cache_size = -8192";  // 8 MiB

// The progress of making one index: SQLite's progress handler, asked every kIndexSteps steps of
// its machine, turns the steps into a share of the index's rows (about kIndexStepsPerRow steps
// each: a read of the row, the sort, the write of the entry), told below the index's end until the
// statement is done; and stops the statement once *stop reads true.
class IndexProgress {
 public:
  static constexpr int kIndexSteps = 4000;
  static constexpr double kIndexStepsPerRow = 10;

  IndexProgress(Sql& sql, const std::function<void(double)>& tell, const std::atomic<bool>* stop,
                double rows)
      : sql_(sql), tell_(tell), stop_(stop), rows_(std::max(rows, 1.0)) {
    sqlite3_progress_handler(sql_.handle(), kIndexSteps, &IndexProgress::step, this);
  }
  ~IndexProgress() { sqlite3_progress_handler(sql_.handle(), 0, nullptr, nullptr); }
  IndexProgress(const IndexProgress&) = delete;
  IndexProgress& operator=(const IndexProgress&) = delete;

 private:
  static int step(void* self) {
    auto* progress = static_cast<IndexProgress*>(self);
    if (progress->stop_ != nullptr && progress->stop_->load()) return 1;
    progress->steps_ += kIndexSteps;
    progress->tell_(std::min(progress->steps_ / kIndexStepsPerRow / progress->rows_, 0.99));
    return 0;
  }

  Sql& sql_;
  const std::function<void(double)>& tell_;
  const std::atomic<bool>* stop_;
  double rows_;
  double steps_ = 0;
};

// An index of the current schema that the file lacks, with the rows of its table.
struct MissingIndex {
  std::string statement;
  double rows = 0;
};

std::vector<MissingIndex> missingIndexes(Sql& sql) {
  std::set<std::string> present;
  sql.forEachInPlace("SELECT name FROM sqlite_master WHERE type = 'index'", {},
                     [&](const SqlCursor& row) { present.emplace(row.text("name")); });
  std::vector<MissingIndex> missing;
  for (const TableSpec* spec : allTableSpecs()) {
    for (const IndexSpec& index : spec->indexes) {
      if (present.count(index.name) != 0) continue;
      // The largest rowid stands for the row count: read at once from the table's end.
      const double rows = static_cast<double>(
          sql.selectSingle("SELECT COALESCE(MAX(rowid), 0) AS n FROM " +
                           quoteIdentifier(spec->sqlName))
              .integer("n"));
      missing.push_back({spec->createIndexStatement(index), rows});
    }
  }
  return missing;
}

// Every index of the current schema, on a file that is already at the current version: a file
// written before an index joined the schema gains it here; `tell` hears the share of the rows
// indexed (an index of a million lines takes seconds), `stop` stops it.
void ensureIndexes(Sql& sql, const std::vector<MissingIndex>& missing,
                   const std::function<void(double)>& tell, const std::atomic<bool>* stop) {
  // SQLite as Debian builds it overwrites every freed page with zeros (secure_delete): dropping the
  // account-amounts index of a 1,000,000-transaction book wrote and synced 230 MB of zeros (5.8 s
  // instead of 0.5 s). An index holds copies of what its table still holds, so its pages are
  // freed without that; the setting is the connection's own again afterwards.
  const std::int64_t secureDelete =
      sql.selectSingle("PRAGMA secure_delete").integer("secure_delete");
  sql.execute("PRAGMA secure_delete = FAST");
  for (const char* name : kRetiredIndexes) {
    sql.execute(std::string("DROP INDEX IF EXISTS \"") + name + "\"");
  }
  sql.execute("PRAGMA secure_delete = " + std::to_string(secureDelete));
  double total = 0;
  for (const MissingIndex& index : missing) total += index.rows;
  double done = 0;
  for (const MissingIndex& index : missing) {
    const std::function<void(double)> share = [&](double part) {
      if (tell && total > 0) tell((done + part * index.rows) / total);
    };
    share(0);
    {
      IndexProgress progress(sql, share, stop, index.rows);
      sql.execute(index.statement);
    }
    done += index.rows;
    share(0);
  }
}

// The open's work told as one rising share: the missing indexes, then the derived tables, each
// its part of the whole by the rows it reads.
class OpeningProgress {
 public:
  OpeningProgress(const DerivedTablesProgress& progress, double indexWork, double derivedWork)
      : progress_(progress) {
    const double total = indexWork + derivedWork;
    indexShare_ = total > 0 ? indexWork / total : 0;
    derived_.stop = progress.stop;
    if (progress.onProgress) {
      derived_.onProgress = [this](double share) { tell(indexShare_ + share * (1 - indexShare_)); };
      indexes_ = [this](double share) { tell(share * indexShare_); };
    }
  }
  const std::function<void(double)>& indexes() const { return indexes_; }
  const DerivedTablesProgress& derived() const { return derived_; }

 private:
  void tell(double share) {
    if (share <= told_) return;
    told_ = share;
    progress_.onProgress(share);
  }

  const DerivedTablesProgress& progress_;
  double indexShare_ = 0;
  double told_ = -1;
  std::function<void(double)> indexes_;
  DerivedTablesProgress derived_;
};

// Upgrades an older file, one schema version at a time: the tables that a version added are
// created with their current definitions, and the columns that it added to tables which existed
// before are added at their end. For the versions there are:
//   from below 2:     create the twelve ledger tables of version 2;
//   from 2 or 3:      add ledger_transactions.sale_kind (version 4);
//   from 2, 3 or 4:   add ledger_parties.linked_party_id (version 5);
//   from below 6:     create ledger_items, ledger_invoices and ledger_invoice_lines, and the
//                     indexes of ledger_transactions and ledger_lines that version 6 added.
// A column that is already there (a file left half-upgraded by an earlier version of the
// application) is not added twice, and an index that is there is not made again.
void upgrade(Sql& sql, int from) {
  const auto& specs = allTableSpecs();
  for (int version = from + 1; version <= AppDatabase::kSchemaVersion; ++version) {
    for (const TableSpec* spec : specs) {
      if (spec->addedInVersion == version) createTable(sql, *spec);
    }
    for (const TableSpec* spec : specs) {
      if (spec->addedInVersion > from) continue;  // created above with every column
      for (const ColumnSpec& column : spec->columns) {
        if (column.addedInVersion != version) continue;
        if (hasColumn(sql, spec->sqlName, column.sqlName)) continue;
        sql.execute(spec->addColumnStatement(column.sqlName));
      }
      for (const IndexSpec& index : spec->indexes) {
        if (index.addedInVersion == version) sql.execute(spec->createIndexStatement(index));
      }
    }
  }
}

}  // namespace

SchemaVersionError::SchemaVersionError(int found, int supported)
    : SqlError(0,
               "The database file was written by a later version of the application (schema "
               "version " +
                   std::to_string(found) + "); this version reads schema versions up to " +
                   std::to_string(supported) + ". The file was left unchanged."),
      found_(found) {}

AppDatabase::AppDatabase(QObject* parent) : AppDatabase(Options{}, parent) {}

AppDatabase::AppDatabase(std::string path, QObject* parent)
    : AppDatabase(Options{std::move(path), {}}, parent) {}

AppDatabase::AppDatabase(Options options, QObject* parent)
    : QObject(parent),
      DatabaseTables(this),
      worker_(std::make_unique<SqlWorker>(
          // The worker ends (close) before this object does.
          [this, options = std::move(options), stop = stopOpening_] {
            DerivedTablesProgress progress;
            progress.onProgress = [this](double share) { Q_EMIT derivedTablesProgress(share); };
            progress.stop = stop.get();
            return openConnection(options, progress);
          },
          &AppDatabase::maintain)) {
  connect(worker_.get(), &SqlWorker::tablesChanged, this, &AppDatabase::tablesChanged);
}

AppDatabase::~AppDatabase() { close(); }

std::unique_ptr<AppDatabase> AppDatabase::open() { return std::make_unique<AppDatabase>(); }

std::string AppDatabase::applicationSupportFolder() {
#ifdef _WIN32
  QString base = qEnvironmentVariable("APPDATA");
#else
  // The XDG base-directory rules: a relative XDG_DATA_HOME is ignored.
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) base = QDir(home).filePath(".local/share");
  }
#endif
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    throw SqlError(0, "The application-support folder cannot be determined");
  }
  QString folder = QDir(base).filePath("com.quenvarapp/QUENVAR");
  return QDir::toNativeSeparators(QDir::cleanPath(folder)).toStdString();
}

std::string AppDatabase::defaultPath() {
  QString folder = QString::fromStdString(applicationSupportFolder());
  return QDir::toNativeSeparators(QDir(folder).filePath(kFileName)).toStdString();
}

std::unique_ptr<Sql> AppDatabase::openConnection(const Options& options,
                                                 const DerivedTablesProgress& progress) {
  setTemporaryFolderOnce();
  std::string path = options.path.empty() ? defaultPath() : options.path;
  if (path != ":memory:") {
    const QString file = QString::fromStdString(path);
    QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
      throw SqlError(0, "cannot create the folder \"" + folder.toStdString() + "\"");
    }
    // A restore killed before its last step leaves its staging file (a whole book) beside the
    // database; the book in place is the old one or the new one, never half, so it goes. So do
    // the copies it was writing under a temporary name: the staging file's
    // ("<file>.restore.part-<micros>") and the safety copy's
    // ("backups/before-restore-*.sqlite.part-<micros>"); a finished safety copy stays.
    QFile::remove(file + ".restore");
    const QFileInfo book(file);
    removeMatching(book.absolutePath(), book.fileName() + ".restore.part-*");
    removeMatching(QDir(folder).filePath(QStringLiteral("backups")),
                   QStringLiteral("before-restore-*.sqlite.part-*"));
    // A new book is the user's alone: SQLite gives its journal and log the file's own mode.
    try {
      createPrivateFile(file);
    } catch (const std::runtime_error& e) {
      throw SqlError(0, e.what());
    }
    // A book that earlier builds made kept their modes (0644 in a 0755 folder), and SQLite gives
    // a new log the book's mode: the book, its log and index, the daily copies beside it and
    // their folders become the user's alone before the book opens.
    keepPrivate(folder);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) keepPrivate(file + suffix);
    const QDir backups(QDir(folder).filePath(QStringLiteral("backups")));
    if (backups.exists()) {
      keepPrivate(backups.path());
      for (const QString& copy : backups.entryList(QDir::Files | QDir::Hidden)) {
        keepPrivate(backups.filePath(copy));
      }
    }
  }
  auto sql = std::make_unique<Sql>(path, Sql::OpenMode::readWriteCreate);
  if (options.onConnectionOpened) options.onConnectionOpened(*sql);
  migrate(*sql, progress);
  return sql;
}

void AppDatabase::migrate(Sql& sql, const DerivedTablesProgress& progress) {
  // Refuse a later version before anything is written to the file.
  int stored = sql.userVersion();
  if (stored > kSchemaVersion) throw SchemaVersionError(stored, kSchemaVersion);
  if (stored < 0) throw SqlError(0, "The database file has an invalid schema version");

  // A committed posting must survive a power loss. In write-ahead-log mode a transaction commits
  // when its frames are appended to the log; synchronous=FULL syncs the log at every commit, so
  // a commit is durable with one sync (the rollback journal needed several, the folder's
  // included). Readers do not block the writer. The log and its index file ("-wal", "-shm") sit
  // beside the database while it is open; closing the last connection folds the log back into
  // the file and removes it. Copies are made by VACUUM INTO (a self-contained file in rollback
  // mode), and the restore removes both companions before it puts a file in place.
  sql.execute("PRAGMA journal_mode = WAL");
  sql.execute("PRAGMA synchronous = FULL");
  // The log is folded back into the file when the database worker is idle (maintain), not in
  // the commit that happens to cross SQLite's mark of a thousand pages: that commit waited for
  // the whole copy and a sync of the file. Should the worker never be idle, the commit that
  // brings the log to kLogPagesBound pages folds it back as before, so the log stays bounded.
  sql.execute("PRAGMA wal_autocheckpoint = " + std::to_string(kLogPagesBound));
  // A row that INSERT OR REPLACE removes fires the delete triggers that keep the derived tables.
  sql.execute("PRAGMA recursive_triggers = ON");
  // Pages are read through the page cache (8 MiB, the hot pages of the indexes), not through a
  // memory map of the book: every mapped page a read touches stays in this process's resident
  // memory, and the lines of one busy customer lie on a page each across the whole file (scrolling
  // a statement of 12,745 lines of a 2 GB book left 680 MB resident; through the cache it stays
  // within a few MB). The operating system's file cache still holds the book's pages, so a page
  // read again costs a copy, not the disk; set explicitly, whatever the SQLite build's default.
  sql.execute(kMapNothing);
  sql.execute(kPageCache);

  if (stored != kSchemaVersion) {
    // One transaction for every step and the version: an interrupted upgrade leaves the file as
    // it was. Foreign keys are still off here (the connection starts with them off).
    sql.transaction([&sql] {
      int from = sql.userVersion();
      if (from > kSchemaVersion) throw SchemaVersionError(from, kSchemaVersion);
      if (from == kSchemaVersion) return;
      if (from == 0) {
        for (const TableSpec* spec : allTableSpecs()) createTable(sql, *spec);
      } else {
        upgrade(sql, from);
      }
      sql.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    });
    // Tables derived from the ledger's rows: made and filled when missing or of another
    // definition.
    ensureDerivedTables(sql, progress);
  } else {
    const std::vector<MissingIndex> missing = missingIndexes(sql);
    if (missing.empty()) {
      ensureIndexes(sql, missing, {}, progress.stop);
      ensureDerivedTables(sql, progress);
    } else {
      // A file an earlier build wrote: its indexes are made, then its derived tables, told as one.
      double indexWork = 0;
      for (const MissingIndex& index : missing) indexWork += index.rows;
      const OpeningProgress opening(
          progress, indexWork, progress.onProgress ? derivedTablesWork(sql) : 0);
      ensureIndexes(sql, missing, opening.indexes(), progress.stop);
      ensureDerivedTables(sql, opening.derived());
    }
  }
  // Outside any transaction: the pragma does nothing inside one.
  sql.execute("PRAGMA foreign_keys = ON");
}

bool AppDatabase::maintain(Sql& sql) {
  if (mergeSearchIndexes(sql)) return true;
  if (sql.checkpoint()) {
    // With the whole log in the file, the next commit starts the log afresh: with
    // synchronous=FULL it writes and syncs the log's header before its own pages, two syncs
    // instead of one. The log is started here, while idle, by a write of one page (the file's
    // header with its schema version set again to what it is: SQLite skips a row rewritten
    // unchanged, not the header), so that the next posting appends to it with one sync.
    sql.transaction(
        [&sql] { sql.execute("PRAGMA user_version = " + std::to_string(sql.userVersion())); });
  }
  return false;
}

void AppDatabase::interruptOpening() { stopOpening_->store(true); }

namespace {

// The open write group of a connection: its transaction, how many begins it counts, and the
// failure of a commit before its end (the group's writes until then were lost).
struct WriteGroup {
  std::unique_ptr<TransactionGuard> transaction;
  int depth = 0;
  std::exception_ptr lost;
};

}  // namespace

QCoro::Task<void> AppDatabase::beginWriteGroup() {
  if (writeGroups_++ == 0) groupHold_ = std::make_unique<IdleWorkHold>(worker_->holdIdleWork());
  return worker_->run([](Sql& sql) {
    WriteGroup& group = sql.attachment<WriteGroup>();
    if (group.depth++ > 0) return;
    group.lost = nullptr;
    group.transaction = std::make_unique<TransactionGuard>(sql);
  });
}

namespace {

// Commits the open transaction of `group` and, with `goOn`, begins its next one. A commit that
// fails has rolled back the group's writes so far: its failure is kept for the group's end (whose
// caller was told those writes were made) and thrown here too.
void commitGroup(Sql& sql, WriteGroup& group, bool goOn) {
  const std::unique_ptr<TransactionGuard> transaction = std::move(group.transaction);
  try {
    transaction->commit();
  } catch (...) {
    group.lost = std::current_exception();
    if (goOn) group.transaction = std::make_unique<TransactionGuard>(sql);
    throw;
  }
  if (goOn) group.transaction = std::make_unique<TransactionGuard>(sql);
}

// Runs `body` with no transaction open (VACUUM refuses to run inside one): an open write group is
// committed first and goes on in a new transaction afterwards, whatever became of `body`.
template <typename F>
void outsideAnyGroup(Sql& sql, F body) {
  WriteGroup& group = sql.attachment<WriteGroup>();
  struct GoOn {
    Sql& sql;
    WriteGroup& group;
    bool grouped;
    ~GoOn() {
      if (!grouped || group.transaction) return;
      try {
        group.transaction = std::make_unique<TransactionGuard>(sql);
      } catch (const std::exception&) {
        // Its later jobs commit one by one instead.
      }
    }
  } goOn{sql, group, group.transaction != nullptr};
  if (goOn.grouped) commitGroup(sql, group, false);
  body();
}

}  // namespace

bool AppDatabase::groupOpen(Sql& sql) {
  return sql.attachment<WriteGroup>().transaction != nullptr;
}

void AppDatabase::refuseUnresolvedForeignKeys(Sql& sql) {
  if (sql.foreignKeysUnresolved()) {
    throw SqlError(SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed");
  }
}

void AppDatabase::endDeferral(Sql& sql) noexcept {
  try {
    if (!sql.foreignKeysUnresolved()) sql.undeferForeignKeys();
  } catch (const std::exception& error) {
    qCWarning(booksLog, "could not end a deferral of foreign-key checks: %s", error.what());
  }
}

void AppDatabase::commitGroupAfterWrite(Sql& sql, std::int64_t changesBefore) {
  if (sql.totalChanges() == changesBefore) return;  // it read only
  WriteGroup& group = sql.attachment<WriteGroup>();
  // None when the group ended (or was not begun yet) before this job ran: it committed alone.
  if (group.transaction) commitGroup(sql, group, true);
}

QCoro::Task<void> AppDatabase::backupTo(std::string path) {
  // The copy holds the ledger's rows only: the derived tables are made again when a restored
  // file is opened, and the restore refuses a file that brings triggers or virtual tables.
  // (Not through run: the job commits an open write group itself, outside any savepoint.)
  auto task = worker_->run([path](Sql& sql) {
    // An import's open group is committed first: the copy holds its rows so far.
    outsideAnyGroup(sql, [&] {
      // The copy is created empty with mode 0600 first (VACUUM INTO fills an empty file).
      createPrivateFile(QString::fromStdString(path));
      sql.execute("VACUUM INTO ?", {path});
    });
    Sql copy(path, Sql::OpenMode::readWrite);
    dropDerivedTables(copy);
  });
  co_await task;
}

QCoro::Task<void> AppDatabase::endWriteGroup() {
  QCoro::Task<void> ending = worker_->run([](Sql& sql) {
    WriteGroup& group = sql.attachment<WriteGroup>();
    if (group.depth == 0) return;
    if (--group.depth > 0) {
      // Another group goes on in the same transaction (two imports at once): this one's writes
      // are committed now, so that its caller, told they were made, finds them on the disk; a
      // loss before it is told to both groups' ends.
      if (group.lost) std::rethrow_exception(group.lost);
      if (group.transaction) commitGroup(sql, group, true);
      return;
    }
    const std::exception_ptr lost = std::exchange(group.lost, nullptr);
    if (group.transaction) commitGroup(sql, group, false);
    if (lost) std::rethrow_exception(lost);
  });
  // The commit is queued before the hold goes: no idle work comes between.
  if (writeGroups_ > 0 && --writeGroups_ == 0) groupHold_.reset();
  return ending;
}

void AppDatabase::commitOpenWriteGroup() {
  writeGroups_ = 0;
  groupHold_.reset();
  worker_->post(sqljob::RawJob([](Sql* sql, std::exception_ptr) {
    if (sql == nullptr) return;  // closed already, or never opened
    WriteGroup& group = sql->attachment<WriteGroup>();
    group.depth = 0;
    if (!group.transaction) return;
    // Its jobs have all ended, each with its own writes whole or rolled back: what it holds is
    // what their callers were told was written. A commit that fails leaves the file as it was.
    try {
      commitGroup(*sql, group, false);
    } catch (const std::exception& failure) {
      qCWarning(booksLog, "the writes of an open group were lost at close: %s", failure.what());
    }
  }));
}

void AppDatabase::close() {
  commitOpenWriteGroup();
  worker_->close();
}

QCoro::Task<void> AppDatabase::closeAsync() {
  commitOpenWriteGroup();
  return worker_->closeAsync();
}

bool AppDatabase::isClosed() const { return worker_->isClosed(); }

}  // namespace quenvar
