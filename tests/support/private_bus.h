// A D-Bus session bus of a test's own: a dbus-daemon started for it and ended with the object.
//
//   if (!PrivateBus::available()) GTEST_SKIP() << PrivateBus::kMissing;
//   PrivateBus bus;
//   ASSERT_FALSE(bus.address().isEmpty());
//   QDBusConnection::connectToBus(bus.address(), "name");
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quenvar::testing {

class PrivateBus {
 public:
  static constexpr const char* kMissing =
      "dbus-daemon is not installed (scripts/install-deps.sh installs dbus)";
  // Whether dbus-daemon is installed.
  static bool available();

  // Starts the daemon; the address stays empty when it did not start.
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const QString& address() const { return address_; }

 private:
  QTemporaryDir socketFolder_;
  QProcess daemon_;
  QString address_;
};

}  // namespace quenvar::testing
