// BackupScreen: the page "Backup and restore" (route "/settings/backup").
//
// Shows, from top to bottom: a thin progress bar while an action runs; the card that makes a
// backup (password and repeat fields, "Save to a file", "Send or upload"); the automatic backups of
// this device (deviceBackupsProvider) with a "Restore" button per row; "Restore from a file"; and
// "Import from Kelvo", which pushes "/settings/kelvo-import".
//
// A backup is a snapshot of the open database, encrypted on a worker when a password is given
// (at least 6 characters, typed twice alike). Save writes it through a save dialog and shows
// "Backup saved: <path>"; Send hands it to the sharing channel.
//
// A restore (a device backup or a picked file): check the free space (a shortage is said with
// the megabytes missing), copy it into a private plain copy, decrypting it when it is encrypted
// (asking for the password), inspect the copy, refuse while any change waits for the server
// ("unsent_changes"), ask for confirmation with the business names and counts. A backup that
// would change the server address is confirmed with both addresses and two ways: "Restore, keep
// this server" ("backup.restore.keepServer", the default: the restored copy gets this device's
// server setting, written after the restore: KeepServer) or "Restore, use the backup's server"
// ("backup.restore.useBackupServer": the session ends first, its tokens must never go to another
// server). Then the copy goes to restoreDatabaseProvider, which moves it into place and rebuilds
// the application. Every
// failure of an action is shown with backupErrorText as an error message; one action runs at a
// time and the page ignores input while it runs.
//
// The screen's actions are entry points: the work behind them (the snapshot and its encryption;
// a restore's probe, staging, inspection, refusal of unsent changes and replacement) is
// BackupService's, and no file or SQL work runs on the UI thread. While it runs the progress bar
// shows how far the copy or the cipher has come.
//
// Keys: "backup.password", "backup.passwordRepeat" (errors under them: "<key>.error"),
// "backup.save", "backup.share", "backup.progress", "backup.devices" (the list; rows
// "backup.device.<n>", their buttons "backup.device.<n>.restore"; "backup.devices.empty",
// "backup.devices.error", "backup.devices.loading"), "backup.restoreFile", "backup.kelvo"; the
// password dialog "restore.passwordDialog" with "restore.password", "restore.continue" and
// "restore.cancel".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "backup/backup_files_io.h"
#include "backup/backup_service.h"
#include "backup/screens/backup_platform.h"
#include "backup/stream_progress.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QByteArray>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace quenvar {

class Router;

// The password dialog of a restore: the typed text (maybe empty), or none when cancelled; a
// non-empty `error` (the last password was wrong) shows under the field.
QUENVAR_APP_EXPORT QCoro::Task<std::optional<QString>> askBackupPassword(QWidget* context,
                                                                         QString error = {});

class QUENVAR_APP_EXPORT BackupScreen final : public QWidget {
  Q_OBJECT
 public:
  BackupScreen(StateContainer& container, Router& router, BackupPlatform platform,
               QWidget* parent = nullptr);
  ~BackupScreen() override;

  bool busy() const { return busy_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildMakeCard();
  QWidget* buildDevicesCard();
  void retranslate();
  void showDevices(const AsyncValue<std::vector<DeviceBackup>>& value);
  bool validate();
  void setBusy(bool busy);
  // The bar follows `progress` while the screen is busy (none: indeterminate).
  void follow(std::shared_ptr<StreamProgress> progress);
  void showProgress();

  enum class Delivery { save, share };

  QCoro::Task<std::shared_ptr<BackupScratch>> backupFile();
  QCoro::Task<void> save();
  QCoro::Task<void> share();
  // A backup written through the save dialog or handed to the sharing channel.
  QCoro::Task<void> deliver(Delivery how);
  QCoro::Task<void> restoreFromFile();
  QCoro::Task<void> restoreFrom(DeviceBackup backup);
  QCoro::Task<void> restore(QString source);
  QCoro::Task<void> restoreThrough(QString source, std::shared_ptr<BackupScratch> copy);
  void showFailure(std::exception_ptr failure);

  StateContainer& container_;
  Router& router_;
  BackupPlatform platform_;
  bool busy_ = false;
  std::vector<DeviceBackup> devices_;
  std::vector<std::pair<QWidget*, std::function<void()>>> translations_;
  QProgressBar* progress_ = nullptr;
  QTimer* progressTimer_ = nullptr;
  std::shared_ptr<StreamProgress> stream_;
  QWidget* body_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* repeat_ = nullptr;
  QLabel* passwordError_ = nullptr;
  QLabel* repeatError_ = nullptr;
  QVBoxLayout* deviceRows_ = nullptr;
  Subscription devicesSubscription_;
};

}  // namespace quenvar
