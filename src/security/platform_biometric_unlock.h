// PlatformBiometricUnlock: the biometric check of the platform, asked over the local
// authentication channel (platform/channels.h) that the runner's plug-in serves (fprintd on Linux,
// Windows Hello on Windows). The channel's protocol, shared with every plug-in (its names and
// codes: runner/portable/local_auth_rules.h):
//   "isAvailable"  {}                                   -> {"available": bool}
//   "authenticate" {"reason": text, "biometricOnly": true, "useErrorDialogs": false,
//                   "stickyAuth": true, "sensitiveTransaction": true}
//                                                       -> {"authenticated": bool}
//   "cancel"       {}                                   -> {"cancelled": bool}
// A plug-in that has no reader, no enrolled finger or no service answers available false; one
// that cannot reach the platform fails with the codes below.
//
// Rules it keeps:
// - authenticate is true only for an answer {"authenticated": true}; a refusal, a platform error
//   ("not_available", "locked_out", "not_enrolled", "auth_failed", "missing_plugin",
//   "not_implemented") or an unreadable answer gives false; any other failure passes to the caller;
// - isAvailable never fails: any failure gives false;
// - the check waits for the user's finger, so the calls run on a worker thread of their own, one
//   at a time; the caller resumes on its own thread and the window stays responsive;
// - destroying the object (the program quits) waits for nothing: it asks the plug-in to cancel a
//   check that is waiting ("cancel"; that check then gives false). The worker thread belongs to
//   the application object (one for every unlock of the program) and ends with it.
#pragma once

#include "runner/portable/local_auth_rules.h"
#include "security/app_lock.h"

#include <QCoroTask>

#include <atomic>
#include <memory>
#include <string>

namespace quenvar {

class ChannelRegistry;

class PlatformBiometricUnlock final : public BiometricUnlock {
 public:
  // The registry must outlive the object.
  explicit PlatformBiometricUnlock(std::shared_ptr<const ChannelRegistry> channels);
  ~PlatformBiometricUnlock() override;
  PlatformBiometricUnlock(const PlatformBiometricUnlock&) = delete;
  PlatformBiometricUnlock& operator=(const PlatformBiometricUnlock&) = delete;

  QCoro::Task<bool> authenticate(std::string reason) override;
  QCoro::Task<bool> isAvailable() override;

 private:
  std::shared_ptr<const ChannelRegistry> channels_;
  // Calls given to the worker that have not returned (counted on both threads).
  std::shared_ptr<std::atomic<int>> pending_;
};

}  // namespace quenvar
