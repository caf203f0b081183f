// BackupService and the backup providers: the entry the screens use to write the daily automatic
// copy, the work behind the backup screen's actions (a backup's snapshot and encryption; a
// restore's steps: probe, stage, inspect, refuse unsent changes, replace), the offered file name of
// a backup, and the wording of every backup failure.
//
//   deviceBackupsProvider      the backups folder of the open database, newest first; read once
//                              per container, again only when invalidated (after a new daily copy)
//   autoBackupEnabledProvider  always true; the automatic-backup runner consults it
//
// backupErrorText words a failure for the user:
//   BackupPasswordException                         "Wrong password, or the file was changed."
//   BackupSpaceException                            "There is not enough free space ... Free
//                                                   <n> MB ..." (n: what is missing)
//   BackupException "newer_version" / "damaged" /   their own texts
//   "unsent_changes"
//   any other BackupException, BackupFormatError    "This is not a Tolumbra backup file."
//   anything else                                   describeError (the generic text)
#pragma once

#include "backup/backup_files_io.h"
#include "backup/stream_progress.h"
#include "platform/state_container.h"
#include "services/shared_providers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class AppDatabase;
class AppLocalizations;
class SyncQueueRepository;

// The scratch files of one action: a backup's snapshot and its encryption, or a restore's
// private plain copy (in `snapshot`).
struct BackupScratch {
  ScratchFile snapshot;
  ScratchFile encrypted;
  const QString& path() const { return encrypted.isEmpty() ? snapshot.path() : encrypted.path(); }
  bool isEncrypted() const { return !encrypted.isEmpty(); }
};

// No file or SQL work of these runs on the calling thread: the snapshot is written by the
// database's worker, the rest on short-lived workers (runInBackground), a chunk at a time; none
// holds the book in memory. `progress` follows how far a copy or the cipher has come.
class BackupService {
 public:
  // automaticBackup of the database at the current local time.
  static QCoro::Task<std::optional<DeviceBackup>> automaticBackup(
      std::shared_ptr<AppDatabase> database);

  // A backup's first step: a consistent copy of the open database in `scratch->snapshot`.
  static QCoro::Task<void> snapshot(std::shared_ptr<AppDatabase> database,
                                    std::shared_ptr<BackupScratch> scratch);
  // Its second step when a password is given: the snapshot encrypted into `scratch->encrypted`,
  // and the snapshot removed.
  static QCoro::Task<void> encrypt(std::shared_ptr<BackupScratch> scratch, std::string password,
                                   std::shared_ptr<StreamProgress> progress);
  // Removes an action's scratch files on a worker: freeing a large file's blocks takes the file
  // system a while.
  static QCoro::Task<void> discard(std::shared_ptr<BackupScratch> scratch);

  // The steps of a restore from the file `source`; the screen asks the person between them.
  // Whether `source` is encrypted; BackupSpaceException when the scratch folder or the volume of
  // the database at `databasePath` has no room for it.
  static QCoro::Task<bool> probeRestore(QString source, std::string databasePath);
  // `source` copied into the private plain copy `staged`, decrypted with `password` when it is
  // encrypted (BackupPasswordException: the password does not open it).
  static QCoro::Task<void> stageRestore(QString source, QString staged, bool encrypted,
                                        std::string password,
                                        std::shared_ptr<StreamProgress> progress);
  // The private copy judged in place (inspectFile), then the room checked again with the stored
  // figures the restored book's first open builds (BackupSpaceException).
  static QCoro::Task<BackupInspection> inspectRestore(QString staged, std::string databasePath);
  // Refuses the restore (BackupException "unsent_changes") while a change of any business waits
  // for the server.
  static QCoro::Task<void> refuseUnsentChanges(std::shared_ptr<SyncQueueRepository> queue);
  // The server address the backup names, as shown beside this device's: its stored one
  // (normalised; none when stored empty), or `builtIn` when it stores none.
  static std::optional<std::string> serverOfBackup(const BackupInspection& inspection,
                                                   const std::optional<std::string>& builtIn);
  // The last step: the private copy replaces the open database through `restore`, which rebuilds
  // the application over it; with `keep`, the restored book keeps that server setting.
  static QCoro::Task<void> replace(RestoreDatabase restore, QString staged,
                                   std::optional<KeepServer> keep);
};

// "Tolumbra-backup-2025-03-05-0907.sqlite" (local time; "quenvarbackup" when encrypted).
QString backupFileName(const QDateTime& local, bool encrypted);

std::string backupErrorText(const AppLocalizations& l10n, const std::exception_ptr& failure);

// Whether restoring a backup whose stored "server.url" is `storedInBackup` (none: never stored)
// changes the server address that `current` (serverUrlProvider) gives, with `builtIn` the
// product's default address: then the current session must end before the restore, so that its
// tokens are never sent to the other address.
bool restoreChangesServer(const std::optional<std::string>& current,
                          const std::optional<std::string>& storedInBackup,
                          const std::optional<std::string>& builtIn);

namespace backup_builders {
QCoro::Task<std::vector<DeviceBackup>> deviceBackups(Ref ref);
}

inline const FutureProvider<std::vector<DeviceBackup>> deviceBackupsProvider{
    backup_builders::deviceBackups, "deviceBackups"};
inline const Provider<bool> autoBackupEnabledProvider{[](Ref&) { return true; },
                                                      "autoBackupEnabled"};

}  // namespace quenvar
