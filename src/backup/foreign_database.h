// ForeignDatabase: a database file that came from elsewhere (a backup to restore, a Kelvo file),
// read through a private scratch copy and a defensive read-only connection.
//
// - The bytes must be at least 100 bytes long and begin with "SQLite format 3"; the caller checks
//   this first and raises its own "not a file of ours" error.
// - They are written to `<scratch folder>/<prefix><micros><suffix>` (mode 0600, see scratchFolder)
//   and flushed; a failure of that write reaches the caller unchanged and nothing is left behind.
//   The copy is marked as a rollback-journal file (header bytes 18 and 19 = 1), so that a copy
//   taken from a write-ahead-log database opens without "-wal" and "-shm" companions; the original
//   bytes are not changed.
// - The connection is read-only and defensive: no triggers and no views run, the schema is not
//   trusted (no functions with side effects from it), no extensions load, cell sizes are checked,
//   and the schema cannot be written.
// - The destructor closes the connection and then deletes the copy, on every path.
//
// - A copy may also be made from a file (the chunked copy below: the file is never read into
//   memory whole), or a private file made by the caller may be opened in place (inPlace); that
//   one is left where it is. A file that says it is written through a write-ahead log is copied
//   with the log beside it ("-wal"), which may hold committed rows the file does not yet: SQLite
//   folds the copied log into the copy (on a defensive connection to the copy) before it is read;
//   the source and its log are only read.
//
// SQLite's failures (not a database, damaged pages) arrive as SqlError; callers turn them into
// their own "damaged" code.
#pragma once

#include "backup/stream_progress.h"
#include "platform/sql.h"

#include <QByteArray>
#include <QString>

class QFile;
class QIODevice;

#include <memory>
#include <string>

namespace quenvar {

class ForeignDatabase {
 public:
  // The smallest file that may be a database: the SQLite header is 100 bytes.
  static constexpr int kHeaderSize = 100;

  // True when the data is at least 100 bytes long and begins with "SQLite format 3".
  static bool hasSqliteHeader(const QByteArray& data);
  // Deletes what the scratch folder still holds: copies of a run that ended without its
  // destructors (a crash, a killed process). Called once at the start of the program.
  static void removeLeftoverCopies();

  // Writes the scratch copy; opening may then fail with SqlError, after which the copy is gone.
  ForeignDatabase(const QByteArray& bytes, const QString& prefix, const QString& suffix);
  // The same from the file at `source`, copied a chunk at a time.
  ForeignDatabase(const QString& source, const QString& prefix, const QString& suffix);
  // Opens the caller's private file at `path` in place; it stays when this ends.
  static std::unique_ptr<ForeignDatabase> inPlace(const QString& path);
  ~ForeignDatabase();
  ForeignDatabase(const ForeignDatabase&) = delete;
  ForeignDatabase& operator=(const ForeignDatabase&) = delete;

  Sql& sql() { return *sql_; }
  const QString& scratchPath() const { return path_; }

  // The names of the tables (type 'table' in sqlite_master).
  std::vector<std::string> tableNames();

 private:
  ForeignDatabase() = default;
  void open();
  void openCopy();
  void removeCopy() noexcept;
  static QString uniquePath(const QString& prefix, const QString& suffix);

  QString path_;
  bool owned_ = true;
  std::unique_ptr<Sql> sql_;
};

// The folder for scratch copies of books: "scratch" in the application-support folder, made when
// missing and kept private (mode 0700, platform/private_files.h). Never the shared temporary
// folder, which every user of the computer may read. "<micros since 1970>" names the copies.
QString scratchFolder();
QString microsText();

// Whether the first bytes of a file (at least 100 of them) are an SQLite header.
bool startsAsDatabase(const QString& path);
// Copies `in` from its position to its end into `out`, a megabyte at a time; a read or write
// failure throws std::runtime_error.
void copyStream(QIODevice& in, QIODevice& out, StreamProgress* progress = nullptr);
// Marks the database file at `path` as a rollback-journal file (header bytes 18 and 19 = 1 where
// they say 2, write-ahead log), so that it opens without "-wal" and "-shm" companions.
void markRollbackJournal(const QString& path);
// fsync of an open file; std::runtime_error when the disk refuses.
void syncOpenFile(QFile& file);

}  // namespace quenvar
