// BackupService and the backup providers: the entry the screens use to write the daily automatic
// copy, the offered file name of a backup, and the wording of every
// backup failure.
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

class BackupService {
 public:
  // automaticBackup of the database at the current local time.
  static QCoro::Task<std::optional<DeviceBackup>> automaticBackup(
      std::shared_ptr<AppDatabase> database);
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
