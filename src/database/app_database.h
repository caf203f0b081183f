// AppDatabase: the application's one local SQLite database.
//
// - The file is "quenvar.sqlite" in the application-support folder ($XDG_DATA_HOME/com.quenvarapp/
//   QUENVAR on Linux, default ~/.local/share/..., %APPDATA%\com.quenvarapp\QUENVAR on Windows), or
//   a path given to the constructor. It is opened lazily: the first job creates the folder and the
//   file, opens it on the worker thread and runs the schema steps (migrate) before itself. A new
//   file is created with mode 0600 (its journal and log take the same mode); a staging file
//   "<file>.restore" left by an interrupted restore is removed before the file opens.
// - Every job runs on the one worker thread that owns the connection (SqlWorker); `co_await
//   db.run(job)` and `co_await db.transaction(job)` resume on the caller's thread with a copy of
//   the job's value. A failure to open or to upgrade fails that job and every later one with the
//   same error.
// - It holds one table description per table (DatabaseTables, generated): localBusinesses(),
//   currencies(), ..., ledgerInvoiceLines().
// - tablesChanged is emitted after every commit that wrote rows, with the tables written; watch()
//   keeps a query fresh on it.
// - close() lets the jobs already given finish, then closes the file; later jobs fail with
//   DatabaseClosedError. closeAsync() does so without blocking the calling thread (see
//   SqlWorker::closeAsync).
//
// Preparing: when an open makes derived tables again from a book's rows (a file of an earlier
// build, a restored backup), derivedTablesProgress reports the share done, from the worker thread
// (queued to receivers on other threads); a start-up shows it. interruptOpening() stops such an
// open: its transaction rolls back, the file stays as it was, and the open fails (with every job
// given) - for a window closed while the program starts.
//
// Schema steps (migrate): schema version 6 is kept in user_version. A new file (version 0) gets
// every table; an older file is upgraded step by step; both inside one transaction that also
// writes the version, so an interrupted upgrade leaves the file as it was and the next open starts
// it again. A file of a later version than 6 is refused (SchemaVersionError) and left untouched.
// Foreign keys are switched on after the steps, on every open. After the steps the tables derived
// from the ledger's rows (database/derived_tables.h) are made when missing or stale; they do not
// change the schema version. The connection writes through the write-ahead log with
// synchronous=FULL and fires delete triggers for rows that INSERT OR REPLACE removes.
//
// Idle upkeep: when the worker has no job after writes, it merges the search indexes' segments
// and folds the write-ahead log back into the file (maintain), a short step at a time, so that no
// posting pays for either; idleWorkDone is emitted on the worker when it is done.
#pragma once

#include "database/derived_tables.h"
#include "database/tables.h"
#include "platform/sql.h"
#include "platform/sql_worker.h"

#include <QCoroTask>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace quenvar {

// A database file written by a later version of the application.
class SchemaVersionError : public SqlError {
 public:
  SchemaVersionError(int found, int supported);
  int foundVersion() const { return found_; }

 private:
  int found_;
};

class AppDatabase : public QObject, public DatabaseTables {
  Q_OBJECT
 public:
  static constexpr int kSchemaVersion = 6;
  static constexpr const char* kFileName = "quenvar.sqlite";

  struct Options {
    // The database file; empty for "quenvar.sqlite" in the application-support folder;
    // ":memory:" for a database that lives in memory only (tests).
    std::string path;
    // Runs on the worker right after the connection opens, before the schema steps (tests use
    // it to install a statement hook).
    std::function<void(Sql&)> onConnectionOpened;
  };

  // Over the default file in the application-support folder.
  explicit AppDatabase(QObject* parent = nullptr);
  explicit AppDatabase(std::string path, QObject* parent = nullptr);
  explicit AppDatabase(Options options, QObject* parent = nullptr);
  ~AppDatabase() override;
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;

  // A new database over the default file; the file opens on the first job.
  static std::unique_ptr<AppDatabase> open();
  // The application-support folder; throws SqlError when it cannot be determined.
  static std::string applicationSupportFolder();
  // The default file: applicationSupportFolder() joined with "quenvar.sqlite".
  static std::string defaultPath();

  template <typename F>
  QCoro::Task<JobResult<F>> run(F job) {
    if (outsideAGroup()) return worker_->run(committingTheGroup(std::move(job)));
    return worker_->run(std::move(job));
  }
  // run() with the job inside Sql::transaction (its own transaction ends before a group's commit).
  template <typename F>
  QCoro::Task<JobResult<F>> transaction(F job) {
    using R = JobResult<F>;
    return run([job = std::move(job)](Sql& sql) mutable -> R {
      return sql.transaction([&job](Sql& s) -> R { return job(s); });
    });
  }
  template <typename F, typename R = JobResult<F>>
  std::unique_ptr<QueryWatch> watch(TableSet tables, F query,
                                    std::function<void(const std::type_identity_t<R>&)> onResult,
                                    std::function<void(std::exception_ptr)> onError = {}) {
    return worker_->watch<F, R>(std::move(tables), std::move(query), std::move(onResult),
                                std::move(onError));
  }

  // A group of writes in one transaction across jobs (an import of many rows): after
  // beginWriteGroup, the transaction of every job joins one open transaction as a savepoint of
  // its own, so that a job that fails rolls back its own writes alone, and endWriteGroup commits
  // them all with one sync. Idle work waits while a group is open. Groups nest by count (an inner
  // end commits what was written so far and the transaction goes on; the outermost end commits
  // and ends it). The jobs of the group are the caller's to order: another writer's
  // jobs meanwhile join the group too, but a job given outside a WriteGroupScope (sql_worker.h)
  // that writes commits the group right after it, and the group goes on in a new transaction: the
  // rest of the program's writes are on the disk when their callers are told so. A group still
  // open when the database closes is committed first: every job that finished keeps its writes.
  // A commit of the group that fails before its end (its writes lost) fails that end as well.
  QCoro::Task<void> beginWriteGroup();
  QCoro::Task<void> endWriteGroup();

  // Writes a consistent, compacted copy of the database to `path` ("VACUUM INTO ?"), without the
  // derived tables. The target is created with mode 0600 (a copy of the books is the user's
  // alone). SQLite refuses a target that exists and is not empty; its error is raised unchanged.
  QCoro::Task<void> backupTo(std::string path);

  void close();
  // close() awaited: the caller's thread keeps turning its event loop while the jobs already
  // given end; the caller keeps this object alive until the task ends.
  QCoro::Task<void> closeAsync();
  bool isClosed() const;
  SqlWorker& worker() { return *worker_; }

  // Stops an open that is still preparing the derived tables (see above); nothing once it is open.
  void interruptOpening();

  // The schema steps, on a connection of the caller's (the worker runs them on open).
  static void migrate(Sql& sql, const DerivedTablesProgress& progress = {});

  // The write-ahead log's size, in pages, at which a commit folds it back into the file itself.
  static constexpr int kLogPagesBound = 10000;
  // One step of the upkeep the worker does while idle (after writes): merges the search
  // indexes' segments a step at a time, then folds the log back into the file. Returns whether
  // more is left. Bench and tests call it on a connection of their own.
  static bool maintain(Sql& sql);

 Q_SIGNALS:
  void tablesChanged(const quenvar::TableSet& tables);
  // The share (0 to 1) of the derived tables made again so far by the open; emitted on the
  // worker thread, only when an open rebuilds rows.
  void derivedTablesProgress(double share);

 private:
  static std::unique_ptr<Sql> openConnection(const Options& options,
                                             const DerivedTablesProgress& progress);
  // Queues the commit of a write group still open, after the jobs already given (see
  // beginWriteGroup); for the close.
  void commitOpenWriteGroup();
  // Whether a job given now is a write from outside an open write group (see beginWriteGroup).
  bool outsideAGroup() const { return writeGroups_.load() > 0 && !WriteGroupScope::active(); }
  // `job`, aside from the open write group (see aside), followed by the commit of the group when
  // it wrote.
  template <typename F>
  static auto committingTheGroup(F job) {
    return [job = std::move(job)](Sql& sql) mutable -> JobResult<F> {
      const std::int64_t before = sql.totalChanges();
      if constexpr (std::is_void_v<JobResult<F>>) {
        aside(sql, [&] { job(sql); });
        commitGroupAfterWrite(sql, before);
      } else {
        JobResult<F> value = aside(sql, [&] { return job(sql); });
        commitGroupAfterWrite(sql, before);
        return value;
      }
    };
  }
  // Runs `body`, a job from outside the write group, in a savepoint of its own while the group's
  // transaction is open: its writes stay only when they leave no deferred foreign-key check
  // unresolved (such a check would fail the group's commit, which rolls back the group's rows
  // with it; it fails this job alone, as its own commit would have), and a deferral of the checks
  // that it began ends with it.
  template <typename B>
  static auto aside(Sql& sql, B body) -> decltype(body()) {
    if (!groupOpen(sql)) return body();
    struct Undefer {
      Sql& sql;
      ~Undefer() { endDeferral(sql); }
    } undefer{sql};
    // (Checks the group's own writes left unresolved fail its commit whatever this job does.)
    const bool unresolvedBefore = sql.foreignKeysUnresolved();
    return sql.transaction([&]() -> decltype(body()) {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        if (!unresolvedBefore) refuseUnresolvedForeignKeys(sql);
      } else {
        auto value = body();
        if (!unresolvedBefore) refuseUnresolvedForeignKeys(sql);
        return value;
      }
    });
  }
  static bool groupOpen(Sql& sql);
  static void refuseUnresolvedForeignKeys(Sql& sql);
  // Ends a deferral of foreign-key checks left on in the group's transaction when none is
  // unresolved (ending it forgets the unresolved ones, which the commit must still refuse); never
  // throws.
  static void endDeferral(Sql& sql) noexcept;
  // Commits the open write group, and opens its next transaction, when rows changed since
  // `changesBefore`; throws the commit's failure.
  static void commitGroupAfterWrite(Sql& sql, std::int64_t changesBefore);

  std::shared_ptr<std::atomic<bool>> stopOpening_ = std::make_shared<std::atomic<bool>>(false);

  std::unique_ptr<SqlWorker> worker_;
  // While write groups are open (their count): idle work held.
  std::atomic<int> writeGroups_ = 0;
  std::unique_ptr<IdleWorkHold> groupHold_;
};

}  // namespace quenvar
