// FprintdBiometrics: the Linux form of the local-authentication plug-in. It asks fprintd (the
// fingerprint daemon, net.reactivated.Fprint on the system bus) over D-Bus:
//   isAvailable   the default reader exists and holds at least one enrolled finger of this user
//   authenticate  claims the reader, starts a check of any enrolled finger, waits for the result
//                 (retries such as a short swipe keep waiting), then stops and releases it; true
//                 only for "verify-match". A wait longer than the time-out stops the check and
//                 gives false.
//   cancel        ends the checks that are waiting (each gives false, the reader stopped and
//                 released); true when one was. Answers at once, from any thread.
// Failures come as the channel codes of runner/portable/local_auth_rules.h: no daemon or reader
// "not_available", no enrolled finger "not_enrolled", a refused claim or an error answer of the
// reader "auth_failed". fprintd shows nothing itself, so the reason text is not shown here.
// Calls block until the user has touched the reader: the caller runs them off the UI thread (the
// application's PlatformBiometricUnlock does). Each call opens and closes its own connection when
// a bus address is given (tests use a private bus), and otherwise uses the system bus.
#pragma once

#include "platform/channels.h"

#include <QString>

#include <chrono>
#include <memory>

namespace quenvar::runner {

class FprintdBiometrics {
 public:
  struct Options {
    QString busAddress;  // empty: the system bus
    std::chrono::milliseconds timeout{30000};
  };

  explicit FprintdBiometrics(Options options);

  bool isAvailable() const;
  bool authenticate() const;
  bool cancel() const;

  // The channel handler of this object ("isAvailable", "authenticate").
  ChannelHandler handler() const;

 private:
  struct Checks;  // the checks running now, shared by the copies of this object
  Options options_;
  std::shared_ptr<Checks> checks_;
};

}  // namespace quenvar::runner
