// AppLockSection: the card "Security" of the settings screen, where the app lock is turned on
// with a new PIN, its PIN changed, turned off, and the biometric check allowed or stopped.
//
// It shows nothing while the lock's state is not known (or could not be read). Otherwise:
//   where the desktop has no keyring (keyringMissingProvider), first a notice
//   ("settings.noKeyring") that none was found and what that means;
//   "App lock" with its hint and a switch ("settings.appLock") showing whether the lock is on;
//   while the lock is on, "Change PIN" ("settings.changePin");
//   while the lock is on and a biometric check is available (biometricAvailableProvider; while
//   that is unknown or failed it counts as not available), "Use fingerprint or face" with a switch
//   ("settings.biometric").
// It keeps no state of its own: it follows appLockProvider's controller and acts through it, the
// AppLockService, the biometric check in use and askPin:
//   on       askPin "Choose a PIN", typed twice; enable; "App lock is on."
//   off      askPin "Enter your PIN"; disable; "App lock is off." or "Wrong PIN." (an error; the
//            wrong PIN counts towards the lock-out)
//   change   askPin "Enter your PIN"; verifyPin ("Wrong PIN." when refused, counted; during a
//            lock-out every PIN is refused); askPin "Choose a PIN" twice; enable, and allow the
//            biometric check again when it was allowed; "PIN changed."
//   biometric on   the platform's check ("Unlock Tolumbra"); only when it passes is it allowed;
//            a refusal leaves the switch off, without a message
//   biometric off  stopped at once, without asking.
// Refuses: a second action while one runs (the switches and rows are disabled meanwhile). A
// cancelled dialog changes nothing. A failure of the secure storage is shown as described error.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace quenvar {

class AppLockController;
class SettingsRow;

class QUENVAR_APP_EXPORT AppLockSection final : public QWidget {
  Q_OBJECT
 public:
  explicit AppLockSection(StateContainer& container, QWidget* parent = nullptr);
  ~AppLockSection() override;

  bool busy() const { return busy_; }

 private:
  friend class AppLockSectionActions;
  void rebuild();
  void setBusy(bool busy);

  StateContainer& container_;
  std::shared_ptr<AppLockController> controller_;
  std::vector<Subscription> subscriptions_;
  QVBoxLayout* layout_;
  QWidget* card_ = nullptr;
  bool busy_ = false;
};

}  // namespace quenvar
