/*
 * Makes a database file from elsewhere readable without changing the original. Both public
 * constructors pick a name with uniquePath, write the copy, clear its write-ahead marks and end in
 * openCopy; inPlace skips the copying and goes straight to open. The flag owned_ decides whether
 * removeCopy deletes the file, and an open connection is closed before that. The free functions do
 * the chunked copying, header marking and syncing.
 */
#include "backup/foreign_database.h"

#include "database/app_database.h"
#include "platform/private_files.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quenvar {

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";  // 15 characters, then a zero byte

// These settings belong to the connection, not to the file, so open and foldLogInto each call this
// before their first statement.
void configure(sqlite3* db) {
  int unused = 0;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &unused);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &unused);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &unused);
#ifdef SQLITE_DBCONFIG_ENABLE_VIEW
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &unused);
#endif
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &unused);
  sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, &unused);
  // A hostile file can ask for huge values; these keep one row or statement small.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64 * 1024 * 1024);
  // Crossing a limit makes the statement fail: a table of 201 columns cannot be used. With zero
  // attached databases allowed, ATTACH fails.
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1000000);
  sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 200);
  sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 200);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
}

}  // namespace

QString scratchFolder() {
  const QString folder =
      QDir(QString::fromStdString(AppDatabase::applicationSupportFolder())).filePath("scratch");
  makePrivateFolder(folder);
  return QDir::toNativeSeparators(folder);
}

QString microsText() {
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now());
  return QString::number(static_cast<qint64>(now.time_since_epoch().count()));
}

bool startsAsDatabase(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Could not read " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  }
  return ForeignDatabase::hasSqliteHeader(file.read(ForeignDatabase::kHeaderSize));
}

void copyStream(QIODevice& in, QIODevice& out, StreamProgress* progress) {
  constexpr qint64 kChunk = qint64{1} << 20;
  // Counts from the current position, so bytes already read are left out. A source of 2.5 MiB
  // takes reads of 1048576, 1048576 and 524288 bytes, then one of 0 that ends the loop. The last
  // bytes may still sit in the buffer of out, which the caller has to flush.
  if (progress) progress->total = in.size() - in.pos();
  std::vector<char> chunk(kChunk);
  qint64 done = 0;
  for (;;) {
    const qint64 got = in.read(chunk.data(), kChunk);
    if (got < 0) throw std::runtime_error("Could not read: " + in.errorString().toStdString());
    if (got == 0) break;
    if (out.write(chunk.data(), got) != got) {
      throw std::runtime_error("Could not write: " + out.errorString().toStdString());
    }
    done += got;
    if (progress) progress->done = done;
  }
}

void markRollbackJournal(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) {
    throw std::runtime_error("Could not write " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  }
  const QByteArray head = file.read(ForeignDatabase::kHeaderSize);
  // The size test comes first so that a short file is not indexed beyond its end. If either byte
  // is 2, both are set to 1.
  if (head.size() < ForeignDatabase::kHeaderSize || (head[18] != 2 && head[19] != 2)) return;
  if (!file.seek(18) || file.write("\x01\x01", 2) != 2 || !file.flush()) {
    throw std::runtime_error("Could not write " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  }
}

// Only data already handed to the system is synced: flush the QFile first, or its buffered bytes
// are left out.
void syncOpenFile(QFile& file) {
#ifdef _WIN32
  const bool synced = _commit(file.handle()) == 0;
#else
  const bool synced = ::fsync(file.handle()) == 0;
#endif
  if (!synced) {
    throw std::runtime_error("Could not sync " + file.fileName().toStdString() +
                             ": the disk refused");
  }
}

void ForeignDatabase::removeLeftoverCopies() {
  // The path is built here because scratchFolder would create the folder. The loop cannot tell a
  // leftover from a copy in use, so this must run before any copy is made.
  const QDir folder(
      QDir(QString::fromStdString(AppDatabase::applicationSupportFolder())).filePath("scratch"));
  if (!folder.exists()) return;
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    QFile::remove(folder.filePath(name));
  }
}

bool ForeignDatabase::hasSqliteHeader(const QByteArray& data) {
  return data.size() >= kHeaderSize &&
         std::memcmp(data.constData(), kSqliteMagic, std::strlen(kSqliteMagic)) == 0;
}

QString ForeignDatabase::uniquePath(const QString& prefix, const QString& suffix) {
  // A unique name: two copies made in the same microsecond get a counter.
  const QString base = QDir(scratchFolder()).filePath(prefix + microsText());
  QString path = base + suffix;
  for (int n = 2; QFile::exists(path); ++n) path = base + "-" + QString::number(n) + suffix;
  return path;
}

ForeignDatabase::ForeignDatabase(const QByteArray& bytes, const QString& prefix,
                                 const QString& suffix) {
  path_ = uniquePath(prefix, suffix);

  // Header bytes 18 and 19 (write and read format versions): 2 marks a write-ahead-log file. They
  // are written as 1 in the copy; the bytes themselves are not copied in memory.
  const bool wal = bytes.size() >= kHeaderSize && (bytes[18] == 2 || bytes[19] == 2);
  QFile file(path_);
  bool written = openPrivateFile(file);
  if (written && wal) {
    // Puts the two changed bytes between the untouched parts: for 4096 bytes it writes 18, then 2,
    // then 4076.
    written = file.write(bytes.constData(), 18) == 18 && file.write("\x01\x01", 2) == 2 &&
              file.write(bytes.constData() + 20, bytes.size() - 20) == bytes.size() - 20;
  } else if (written) {
    written = file.write(bytes) == bytes.size();
  }
  written = written && file.flush();
  if (!written) {
    // The text is read before close, which may reset it. If the file was never opened, whatever
    // has that name is left alone. A throwing constructor runs no destructor, hence the removal by
    // hand.
    const std::string why = file.errorString().toStdString();
    const bool created = file.isOpen();
    file.close();
    if (created) QFile::remove(path_);
    throw std::runtime_error("The scratch copy " + path_.toStdString() +
                             " could not be written: " + why);
  }
  file.close();
  openCopy();
}

namespace {

// Copies the file `from` into the new private file `to`.
void copyPrivately(const QString& from, const QString& to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Could not read " + from.toStdString() + ": " +
                             in.errorString().toStdString());
  }
  QFile out(to);
  if (!openPrivateFile(out)) {
    throw std::runtime_error("The scratch copy " + to.toStdString() +
                             " could not be written: " + out.errorString().toStdString());
  }
  copyStream(in, out);
  // Flushed here because closing in the destructor would drop a write error. A partial file is
  // left to the caller, which calls removeCopy.
  if (!out.flush()) throw std::runtime_error(out.errorString().toStdString());
}

// Whether the database file at `path` says it is written through a write-ahead log.
bool saysWriteAheadLog(const QString& path) {
  QFile file(path);
  // An unreadable file counts as no; copyPrivately then opens the same file and reports the error.
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(ForeignDatabase::kHeaderSize);
  return head.size() == ForeignDatabase::kHeaderSize && (head[18] == 2 || head[19] == 2);
}

// Folds the copied log beside the scratch copy `path` into it (a checkpoint on a defensive
// connection of its own) and leaves the copy in rollback-journal mode without companions.
void foldLogInto(const QString& path) {
  {
    // The settings come before the first statement, since SQLite may read the log from then on.
    // The checkpoint moves the log's pages into the file, and only then is the mode changed. The
    // block closes the connection before the companions are deleted.
    Sql sql(QDir::toNativeSeparators(path).toStdString(), Sql::OpenMode::readWrite);
    configure(sql.handle());
    sql.select("PRAGMA wal_checkpoint(TRUNCATE)");
    sql.select("PRAGMA journal_mode = DELETE");
  }
  for (const char* companion : {"-wal", "-shm"}) QFile::remove(path + companion);
}

}  // namespace

ForeignDatabase::ForeignDatabase(const QString& source, const QString& prefix,
                                 const QString& suffix) {
  path_ = uniquePath(prefix, suffix);
  // A file written through a write-ahead log may hold committed rows only in the log beside it
  // ("-wal"): the copy takes the log too, and SQLite folds it into the copy. The source and its
  // log are only read.
  const QString log = source + "-wal";
  const bool withLog = QFileInfo(log).isFile() && saysWriteAheadLog(source);
  try {
    copyPrivately(source, path_);
    if (withLog) {
      // The log must carry the copy's name plus "-wal", because SQLite finds it by name. The
      // "-shm" index is not copied: SQLite rebuilds it from the log.
      copyPrivately(log, path_ + "-wal");
      foldLogInto(path_);
    }
    // Needed for a write-ahead file that has no log beside it; after a fold, the mode change has
    // normally rewritten these bytes already.
    markRollbackJournal(path_);
  } catch (...) {
    removeCopy();
    throw;
  }
  openCopy();
}

std::unique_ptr<ForeignDatabase> ForeignDatabase::inPlace(const QString& path) {
  std::unique_ptr<ForeignDatabase> database(new ForeignDatabase());
  database->path_ = path;
  // Set before open can throw: the unique_ptr would then destroy the object, and removeCopy would
  // delete the caller's file.
  database->owned_ = false;
  database->open();
  return database;
}

void ForeignDatabase::openCopy() {
  try {
    open();
  } catch (...) {
    // Closed first, because Windows does not normally delete a file that is open.
    sql_.reset();
    removeCopy();
    throw;
  }
}

ForeignDatabase::~ForeignDatabase() {
  sql_.reset();
  removeCopy();
}

void ForeignDatabase::open() {
  // SQLite reads little or nothing on opening, so damage may show only at a later query.
  sql_ = std::make_unique<Sql>(QDir::toNativeSeparators(path_).toStdString(),
                               Sql::OpenMode::readOnly);
  configure(sql_->handle());
  sql_->execute("PRAGMA cell_size_check = ON");
}

void ForeignDatabase::removeCopy() noexcept {
  if (!owned_ || path_.isEmpty()) return;
  for (const char* companion : {"", "-wal", "-shm", "-journal"}) QFile::remove(path_ + companion);
}

std::vector<std::string> ForeignDatabase::tableNames() {
  std::vector<std::string> names;
  // The order is not defined, and SQLite's own tables, such as sqlite_sequence, are included when
  // present.
  for (const SqlRow& row : sql_->select("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    names.push_back(row.text("name"));
  }
  return names;
}

}  // namespace quenvar
