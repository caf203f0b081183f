/*
 * Runs the automatic backup in the background, once five seconds after construction and again when
 * the application turns active, both under the same setting. Both triggers start backup()
 * detached, so nothing waits for its result. A run that wrote a copy invalidates the provider of
 * the device's backups; a failure is caught and logged.
 */
#include "backup/screens/auto_backup_runner.h"

#include "backup/backup_service.h"
#include "core/log_categories.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace quenvar {

AutoBackupRunner::AutoBackupRunner(StateContainer& container, QObject* parent)
    : QObject(parent), container_(container), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("autoBackup"));
  timer_->setObjectName(QStringLiteral("autoBackup.timer"));
  timer_->setSingleShot(true);
  timer_->setInterval(kStartDelay);
  connect(timer_, &QTimer::timeout, this,
          [this] { startDetached(backupLog(), "backup in auto backup runner", backup()); });
  if (container_.read(autoBackupEnabledProvider)) timer_->start();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive && container_.read(autoBackupEnabledProvider)) {
        startDetached(backupLog(), "backup in auto backup runner", backup());
      }
    });
  }
}

QCoro::Task<void> AutoBackupRunner::backup() {
  // The runner may be destroyed while the backup is awaited. container_ is a member, so after the
  // await it is touched just when self still points here.
  QPointer<AutoBackupRunner> self(this);
  try {
    QCoro::Task<std::optional<DeviceBackup>> running =
        BackupService::automaticBackup(container_.read(databaseProvider));
    const std::optional<DeviceBackup> written = co_await std::move(running);
    if (written && self) container_.invalidate(deviceBackupsProvider);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Automatic backup skipped: " + QString::fromUtf8(e.what());
  } catch (...) {
    qDebug().noquote() << "Automatic backup skipped: unknown failure";
  }
}

}  // namespace quenvar
