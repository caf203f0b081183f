// The file side of backups: a consistent copy of the open database, the inspection of a backup
// before it may replace the books, the backups kept on this device, the daily automatic copy, and
// the replacement of the database file.
//
// Places (joined with the platform's separator):
//   backups folder       <folder of the database file>/backups, made when missing
//   snapshot scratch     <scratch>/quenvar-snapshot-<micros>.sqlite, removed on every path
//   inspection scratch   <scratch>/quenvar-inspect-<micros>.sqlite, removed on every path
//                        (<scratch>: the program's private scratch folder, scratchFolder())
//   server scratch       <scratch>/quenvar-keep-server-<micros>.sqlite, removed on every path
//   safety copy          <backups>/before-restore-YYYY-MM-DD-hhmmss.sqlite (local time); a second
//                        restore in the same second gets "-2", "-3", ... before ".sqlite"
//   staging file         <database file>.restore
//   daily copy           <backups>/auto-YYYY-MM-DD.sqlite, written as "<name>.part" first
//
// inspect judges the bytes of a plain backup, in this order: at least 100 bytes beginning with
// "SQLite format 3" ("not_a_backup"); SQLite can read it and its integrity check answers "ok"
// ("damaged"); it has the tables ledger_businesses and local_settings, and no trigger, view or
// virtual table other than the program's own derived tables exactly as this build defines them
// (database/derived_tables.h); any other would run code of the file's
// author once it is the database ("not_a_backup"); user_version at most 6 ("newer_version").
// SQLite errors while reading become "damaged". The copy is read through ForeignDatabase (read
// only, no triggers, views or extensions, schema not trusted).
//
// Every file written here (scratch copies, safety copies, staging, daily copies) is created with
// mode 0600: each is a copy of the books.
//
// readFile refuses files above kMaxBackupBytes ("too_large") before reading them into memory, and
// then holds exactly the file's size.
//
// replaceDatabase (the database must be closed), each step durable before the next:
//   0. a database file left with a rollback journal or write-ahead log is settled first (opened and
//      closed, which rolls back or checkpoints it), so the safety copy is a complete database;
//   1. the current file, if any, is copied to the safety copy (written under a temporary name,
//      synced, renamed);
//   2. the bytes go to the staging file, synced;
//   3. "-wal", "-shm", "-journal" beside the database are removed;
//   4. the staging file is renamed over the database file, and the folder synced.
// Until step 4 the old file stays in place, and the rename is atomic, so a crash at any point
// leaves either the old or the new database, never half of one. It gives the safety copy's path
// (none when there was no database file). putBack writes a safety copy back the same way (steps
// 2-4).
//
// automaticBackup writes the day's copy once per calendar day (none when it exists), removing a
// partial "<daily>.part" left by an interrupted run first, then keeps the seven "auto-*.sqlite"
// files with the greatest names and deletes the rest; no other file is touched. Runs are serialised
// in this process: a run that starts while another runs waits for it, then finds the day's file.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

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

// Larger files are refused before they are read: backups and Kelvo files are held whole in
// memory, and a restore holds the file, its decryption and the inspection copy at once.
inline constexpr qint64 kMaxBackupBytes = qint64{1} << 30;  // 1 GiB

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

QCoro::Task<QByteArray> snapshot(std::shared_ptr<AppDatabase> database);
BackupInspection inspect(const QByteArray& bytes);
// The bytes of an inspected plain backup with its "server.url" setting made `serverUrl` (none:
// the row removed, so the built-in address applies): a restore that keeps this device's server.
// Written to a scratch copy (<temp>/quenvar-keep-server-<micros>.sqlite, removed on every path),
// changed there in one statement pair, read back. SQLite errors become "damaged".
QByteArray withServerSetting(const QByteArray& bytes, const std::optional<std::string>& serverUrl);
std::vector<DeviceBackup> deviceBackups(const QString& backupsFolder);
QByteArray readFile(const QString& path);

struct ReplaceOptions {
  // The local time of the safety copy's name; none: now.
  std::optional<QDateTime> now;
  // Called with the name of each step before it runs: "settle", "safety copy", "staging",
  // "companions", "rename", "done". Tests stop or photograph the folder there.
  std::function<void(std::string_view step)> beforeStep;
};

// Throws BackupException "not_a_backup" for bytes without the SQLite header (nothing touched) and
// std::runtime_error for a failed file operation (the old file stays in place).
std::optional<std::string> replaceDatabase(const std::string& databasePath, const QByteArray& bytes,
                                           const ReplaceOptions& options = {});
// Writes the safety copy back over the database file (staging, companions, rename).
void putBack(const std::string& databasePath, const std::string& safetyCopy);

QCoro::Task<std::optional<DeviceBackup>> automaticBackup(std::shared_ptr<AppDatabase> database,
                                                         QDateTime localTime);

}  // namespace quenvar
