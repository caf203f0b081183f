// AutoBackupRunner: starts the daily automatic backup for one generation of the application.
//
// Made with the application (QuenvarApp) and gone with it, so a restore, which builds a new
// application, starts it over. When autoBackupEnabledProvider is true it runs a backup 5 seconds
// after it is made (its timer "autoBackup.timer", so tests can fire it) and again whenever the
// application becomes active. A run that wrote a new daily copy invalidates deviceBackupsProvider,
// so an open backup screen lists it. A failure prints "Automatic backup skipped: <error>" to the
// debug output and nothing else; the user is not told. Runs are serialised by automaticBackup.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QObject>

#include <chrono>

class QTimer;

namespace quenvar {

class QUENVAR_APP_EXPORT AutoBackupRunner final : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kStartDelay{5000};

  // The container must outlive the runner.
  AutoBackupRunner(StateContainer& container, QObject* parent);

  // One run now; completes when it ended (never fails).
  QCoro::Task<void> backup();

 private:
  StateContainer& container_;
  QTimer* timer_;
};

}  // namespace quenvar
