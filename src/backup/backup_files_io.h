// The file side of backups: a consistent copy of the open database, the inspection of a backup
// before it may replace the books, the backups kept on this device, the daily automatic copy, and
// the replacement of the database file.
//
// A book is never held in memory whole: every step works from a file to a file, a chunk at a
// time, so a restore is bounded by the disk, not by the memory (and is checked for room first).
//
// Places (joined with the platform's separator):
//   backups folder       <folder of the database file>/backups, made when missing
//   snapshot scratch     <scratch>/quenvar-snapshot-<micros>.sqlite
//   backup scratch       <scratch>/quenvar-backup-<micros>.quenvarbackup (an encrypted backup)
//   restore scratch      <scratch>/quenvar-restore-<micros>.sqlite (the plain book to restore)
//   inspection scratch   <scratch>/quenvar-inspect-<micros>.sqlite (inspect of bytes, tests)
//                        (<scratch>: the program's private scratch folder, scratchFolder(); every
//                        scratch file is a ScratchFile, removed when it ends)
//   safety copy          <backups>/before-restore-YYYY-MM-DD-hhmmss.sqlite (local time); a second
//                        restore in the same second gets "-2", "-3", ... before ".sqlite"
//   staging file         <database file>.restore
//   daily copy           <backups>/auto-YYYY-MM-DD.sqlite, written as "<name>.part" first
//
// A restore, each step on a worker thread (none needs the UI thread):
//   1. checkRoomForRestore: the chosen file's size against the free space of the scratch and
//      database folders (see checkRoomForRestore below); short: BackupSpaceException;
//   2. stagePlainBackup (a plain copy: the SQLite header is checked, "not_a_backup", then the file
//      is copied) or stageEncryptedBackup (decrypted chunk by chunk; the one tag covers the whole
//      stream, so the copy is only used once the tag has verified, and removed when it fails);
//      the restore scratch copy is marked as a rollback-journal file (header bytes 18 and 19 = 1)
//      so it opens without "-wal" and "-shm" companions;
//   3. inspectFile judges the copy in place; with its row counts the room is checked again, now
//      with the stored figures the restored book's first open builds (storedFiguresEstimate);
//   4. unless the backup's server was chosen, the application root writes this device's
//      "server.url" into the copy (KeepServer); replaceDatabase then moves it into place.
//
// inspect judges a plain backup, in this order: at least 100 bytes beginning with
// "SQLite format 3" ("not_a_backup"); SQLite can read it and its integrity check answers "ok"
// ("damaged"); it has the tables ledger_businesses and local_settings, and no trigger, view or
// virtual table (by SQLite's own account of the table, not its text) other than the program's
// own derived tables exactly as this build defines them (database/derived_tables.h); any other
// would run code of the file's author once it is the database ("not_a_backup"); user_version at
// most 6 ("newer_version"); the program's tables it holds are defined as that version defines
// them (backup/backup_schema.h; else "not_a_backup").
// SQLite errors while reading become "damaged". The copy is read through ForeignDatabase (read
// only, no triggers, views or extensions, schema not trusted).
//
// Every file written here (scratch copies, safety copies, staging, daily copies) is created with
// mode 0600: each is a copy of the books.
//
// replaceDatabase (the database must be closed), each step durable before the next:
//   0. a database file left with a rollback journal or write-ahead log is settled first (opened and
//      closed, which rolls back or checkpoints it), so the safety copy is a complete database;
//   1. the current file, if any, is copied to the safety copy (written under a temporary name,
//      synced, renamed);
//   2. the restored file becomes the staging file (moved when it is on the same disk and the
//      caller gives it up, else copied), synced;
//   3. "-wal", "-shm", "-journal" beside the database are removed;
//   4. the staging file is renamed over the database file, and the folder synced.
// Until step 4 the old file stays in place, and the rename is atomic, so a crash at any point
// leaves either the old or the new database, never half of one. It gives the safety copy's path
// (none when there was no database file). putBack writes a safety copy back the same way (steps
// 2-4).
//
// automaticBackup writes the day's copy once per calendar day (none when it exists), removing the
// partial copies "auto-*.sqlite.part" (and their "-journal") that interrupted runs of this or
// earlier days left first, then keeps the seven "auto-*.sqlite"
// files with the greatest names and deletes the rest; no other file is touched. Runs are serialised
// in this process: a run that starts while another runs waits for it, then finds the day's file.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <stdexcept>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class AppDatabase;
struct StreamProgress;

// A file of the scratch folder that is removed (with its SQLite companions) when this ends.
class ScratchFile {
 public:
  ScratchFile() = default;
  // A new, unused name: <scratch>/<prefix><micros><suffix>; nothing is created.
  static ScratchFile named(const QString& prefix, const QString& suffix);
  ~ScratchFile();
  ScratchFile(ScratchFile&& other) noexcept;
  ScratchFile& operator=(ScratchFile&& other) noexcept;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const QString& path() const { return path_; }
  bool isEmpty() const { return path_.isEmpty(); }
  void remove() noexcept;

 private:
  explicit ScratchFile(QString path) : path_(std::move(path)) {}
  QString path_;
};

// The free space a restore of `backupSize` bytes does not find.
class BackupSpaceException : public std::runtime_error {
 public:
  BackupSpaceException(std::int64_t needed, std::int64_t available);
  std::int64_t needed() const { return needed_; }
  std::int64_t available() const { return available_; }
  // What is missing, in whole megabytes rounded up (at least 1).
  std::int64_t missingMegabytes() const;

 private:
  std::int64_t needed_;
  std::int64_t available_;
};

struct DeviceBackup {
  std::string path;
  std::chrono::system_clock::time_point time;  // last modified
  std::int64_t size = 0;
  bool operator==(const DeviceBackup&) const = default;
};

struct BackupInspection {
  std::vector<std::string> businessNames;  // ORDER BY name
  std::int64_t customerCount = 0;
  std::int64_t transactionCount = 0;
  // Rows the stored figures are built from (storedFiguresEstimate).
  std::int64_t lineCount = 0;
  std::int64_t invoiceCount = 0;
  std::int64_t invoiceLineCount = 0;
  // The bytes of the file's free pages (a backup keeps those its dropped figures left), which
  // the first open fills before the file grows.
  std::int64_t freeBytes = 0;
  // The stored "server.url" setting of the backup: none when never stored ("" means no server).
  std::optional<std::string> storedServerUrl;
};

// Names from a local date-time.
QString safetyCopyName(const QDateTime& local);   // before-restore-2025-03-05-090703.sqlite
QString dailyBackupName(const QDateTime& local);  // auto-2025-03-05.sqlite

// <folder of the database file>/backups, made when missing (std::runtime_error when it cannot be).
QString backupsFolderFor(const std::string& databasePath);
// The database file of an open database (its connection's path).
QCoro::Task<std::string> databasePathOf(std::shared_ptr<AppDatabase> database);

// A consistent copy of the open database in a snapshot scratch file (VACUUM INTO, on the
// database's worker).
QCoro::Task<ScratchFile> snapshotFile(std::shared_ptr<AppDatabase> database);
// `from` encrypted or decrypted into the new private file `to`, synced; on any failure `to` is
// removed, so no plaintext whose tag failed stays behind.
void encryptBackupFile(const QString& from, const QString& to, std::string_view password,
                       StreamProgress* progress = nullptr);
void decryptBackupFile(const QString& from, const QString& to, std::string_view password,
                       StreamProgress* progress = nullptr);

// The free bytes of the disk that holds `folder`; negative when unknown (then not checked).
using FreeSpace = std::function<std::int64_t(const QString& folder)>;

// What a restore still has to write besides the copies of the chosen file.
struct RestoreRoom {
  // The stored figures the restored book's first open builds (storedFiguresEstimate); 0 before
  // the backup has been read.
  std::int64_t figures = 0;
  // The bytes of the backup's free pages, which the figures fill first (BackupInspection).
  std::int64_t freeInBook = 0;
  // The private plain copy is written already (its bytes are gone from the free space).
  bool staged = false;
  // The free space of a folder's disk; none: the file system's (QStorageInfo).
  FreeSpace freeSpace;
};

// The stored figures (database/derived_tables.h) the first open of a book of these rows builds,
// in bytes: a part of fixed size (the empty tables, indexes and search indexes) and bytes per
// transaction, per line, per invoice and per invoice line. Those per transaction and per line are
// measured on a generated book of 10,000 transactions and 21,519 lines (5.6 MB of figures, 561
// bytes per transaction), with a tenth more; those of the invoices' search indexes are set from
// the size of the texts they index (a name per invoice; a description, ticket and passenger per
// line), not measured on a book.
std::int64_t storedFiguresEstimate(const BackupInspection& inspection);

// Throws BackupSpaceException when the disks of the scratch folder and of the database lack the
// room a restore of a plain book of `backupSize` bytes needs, beyond a margin of 16 MiB each:
//   - the scratch disk: the private plain copy (unless `room.staged`);
//   - the database disk: before the new book is in place, the safety copy of the current book
//     (and the staging copy of the plain copy when the scratch folder is on another disk, else
//     the plain copy is moved); once it is in place (the old book's bytes freed), the new book
//     and its first open: its write-ahead log, which holds every page of that one transaction
//     until the log is folded into the file (about as large as the figures), and the figures
//     beyond the book's free pages, by which the file grows once the log is folded in.
//     So: the plain copy's bytes and the larger of the current book and those two.
// On one disk the two are one sum (the plain copy moved becomes the new book).
void checkRoomForRestore(std::int64_t backupSize, const std::string& databasePath,
                         const RestoreRoom& room = {});
// The chosen file as a private plain copy at `staged`, a new file of the caller's (a restore
// scratch file; step 2 above). A failure leaves nothing at `staged`.
void stagePlainBackup(const QString& source, const QString& staged,
                      StreamProgress* progress = nullptr);
void stageEncryptedBackup(const QString& source, const QString& staged, std::string_view password,
                          StreamProgress* progress = nullptr);

// The inspection of a plain backup file (a restore scratch copy), read in place.
BackupInspection inspectFile(const QString& plainFile);
// The same of bytes, through an inspection scratch copy.
BackupInspection inspect(const QByteArray& bytes);
std::vector<DeviceBackup> deviceBackups(const QString& backupsFolder);

struct ReplaceOptions {
  // The local time of the safety copy's name; none: now.
  std::optional<QDateTime> now;
  // Called with the name of each step before it runs: "settle", "safety copy", "staging",
  // "companions", "rename", "done"; and inside a copy, once it is whole under its temporary name
  // and before its rename: "safety copy written", "staging written" (when the restored file is
  // copied). Tests stop or photograph the folder there.
  std::function<void(std::string_view step)> beforeStep;
  // The restored file is the caller's to give up: it is moved into place when it is on the same
  // disk as the database (else copied), and is gone afterwards. Otherwise it is copied.
  bool takeFile = false;
};

// Replaces the database file with the plain database file `restored`. Throws BackupException
// "not_a_backup" for a file without the SQLite header (nothing touched) and std::runtime_error
// for a failed file operation (the old file stays in place).
std::optional<std::string> replaceDatabase(const std::string& databasePath, const QString& restored,
                                           const ReplaceOptions& options = {});
// Writes the safety copy back over the database file (staging, companions, rename).
void putBack(const std::string& databasePath, const std::string& safetyCopy);

QCoro::Task<std::optional<DeviceBackup>> automaticBackup(std::shared_ptr<AppDatabase> database,
                                                         QDateTime localTime);

}  // namespace quenvar
