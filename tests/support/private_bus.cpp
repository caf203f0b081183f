#include "support/private_bus.h"

#include <QStandardPaths>

namespace quenvar::testing {

bool PrivateBus::available() {
  return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

PrivateBus::PrivateBus() {
  // The socket is made in a folder of the bus's own, which goes with it: a daemon that is killed
  // cannot remove a socket it made in the shared temporary folder.
  if (!socketFolder_.isValid()) return;
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--address=unix:dir=") + socketFolder_.path(),
                 QStringLiteral("--print-address")});
  if (!daemon_.waitForStarted(10000)) return;
  while (!daemon_.canReadLine()) {
    if (!daemon_.waitForReadyRead(10000)) return;
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.kill();
    daemon_.waitForFinished(10000);
  }
}

}  // namespace quenvar::testing
