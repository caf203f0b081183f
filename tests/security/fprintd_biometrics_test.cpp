// The Linux fingerprint check through fprintd, end to end: PlatformBiometricUnlock over the local
// authentication channel, served by the runner's FprintdBiometrics, talking D-Bus to a small fake
// fprintd on a private bus started for these tests.
#include "runner/plugins/fprintd_biometrics.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QTimer>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/async.h"
#include "platform/channels.h"
#include "security/platform_biometric_unlock.h"
#include "support/private_bus.h"

namespace {

using namespace quenvar;
using namespace std::chrono_literals;

// What the fake daemon has and answers; read on its own thread, set by the test before a call.
struct FakeReader {
  bool hasDevice = true;
  QStringList enrolled{QStringLiteral("right-index-finger")};
  bool claimRefused = false;
  QStringList results{QStringLiteral("verify-match")};  // sent in order after VerifyStart
  int claims = 0;
  int releases = 0;
};

class FakeManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Manager")
 public:
  explicit FakeManager(FakeReader& reader) : reader_(reader) {}
 public Q_SLOTS:
  QDBusObjectPath GetDefaultDevice() {
    if (!reader_.hasDevice) {
      sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoSuchDevice"), "No devices");
      return {};
    }
    return QDBusObjectPath(QStringLiteral("/net/reactivated/Fprint/Device/0"));
  }

 private:
  FakeReader& reader_;
};

class FakeDevice : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Device")
 public:
  explicit FakeDevice(FakeReader& reader) : reader_(reader) {}
 public Q_SLOTS:
  QStringList ListEnrolledFingers(const QString&) {
    if (reader_.enrolled.isEmpty()) {
      sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints"), "None");
    }
    return reader_.enrolled;
  }
  void Claim(const QString&) {
    ++reader_.claims;
    if (reader_.claimRefused) {
      sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.AlreadyInUse"), "In use");
    }
  }
  void Release() { ++reader_.releases; }
  void VerifyStart(const QString&) {
    if (reader_.enrolled.isEmpty()) {
      sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints"), "None");
      return;
    }
    const QStringList results = reader_.results;
    QTimer::singleShot(0, this, [this, results] {
      for (int i = 0; i < results.size(); ++i) {
        const QString& r = results[i];
        const bool done = r == QLatin1String("verify-match") ||
                          r == QLatin1String("verify-no-match") || i + 1 == results.size();
        Q_EMIT VerifyStatus(r, done);
      }
    });
  }
  void VerifyStop() {}
 Q_SIGNALS:
  void VerifyStatus(const QString& result, bool done);

 private:
  FakeReader& reader_;
};

// A private bus with the fake daemon on it. The daemon answers on the test's thread, which runs
// its event loop while the check blocks the unlock's worker thread.
class FprintdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!quenvar::testing::PrivateBus::available())
      GTEST_SKIP() << quenvar::testing::PrivateBus::kMissing;
    daemon_ = std::make_unique<quenvar::testing::PrivateBus>();
    address_ = daemon_->address();
    ASSERT_FALSE(address_.isEmpty());

    manager_ = std::make_unique<FakeManager>(reader_);
    device_ = std::make_unique<FakeDevice>(reader_);
    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake-fprintd"));
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/net/reactivated/Fprint/Manager"), manager_.get(),
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/net/reactivated/Fprint/Device/0"), device_.get(),
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(QStringLiteral("net.reactivated.Fprint")));

    channels_ = std::make_shared<ChannelRegistry>();
    channels_->registerChannel(channels::kLocalAuth,
                               runner::FprintdBiometrics({address_, 10s}).handler());
    unlock_ = std::make_unique<PlatformBiometricUnlock>(channels_);
  }

  void TearDown() override {
    unlock_.reset();
    // The objects leave the bus before the connection ends.
    QDBusConnection bus(QStringLiteral("fake-fprintd"));
    bus.unregisterObject(QStringLiteral("/net/reactivated/Fprint/Manager"));
    bus.unregisterObject(QStringLiteral("/net/reactivated/Fprint/Device/0"));
    manager_.reset();
    device_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-fprintd"));
    daemon_.reset();
  }

  bool available() { return runToCompletion(unlock_->isAvailable()); }
  bool authenticate() { return runToCompletion(unlock_->authenticate("Unlock Tolumbra")); }

  std::unique_ptr<quenvar::testing::PrivateBus> daemon_;
  QString address_;
  FakeReader reader_;
  std::unique_ptr<FakeManager> manager_;
  std::unique_ptr<FakeDevice> device_;
  std::shared_ptr<ChannelRegistry> channels_;
  std::unique_ptr<PlatformBiometricUnlock> unlock_;
};

TEST_F(FprintdTest, AvailableOnlyWithAReaderAndAnEnrolledFinger) {
  EXPECT_TRUE(available());
  reader_.enrolled.clear();
  EXPECT_FALSE(available());
  reader_.hasDevice = false;
  EXPECT_FALSE(available());
  // No daemon on the bus at all.
  QDBusConnection::connectToBus(address_, QStringLiteral("fake-fprintd"))
      .unregisterService(QStringLiteral("net.reactivated.Fprint"));
  EXPECT_FALSE(available());
}

TEST_F(FprintdTest, OnlyAMatchUnlocksAndTheReaderIsAlwaysReleased) {
  struct Case {
    QStringList results;
    bool unlocked;
  };
  const Case cases[] = {
      {{QStringLiteral("verify-match")}, true},
      {{QStringLiteral("verify-swipe-too-short"), QStringLiteral("verify-retry-scan"),
        QStringLiteral("verify-match")},
       true},  // retries keep waiting
      {{QStringLiteral("verify-no-match")}, false},
      {{QStringLiteral("verify-disconnected")}, false},
  };
  for (const Case& c : cases) {
    reader_.results = c.results;
    const int claims = reader_.claims;
    EXPECT_EQ(authenticate(), c.unlocked) << c.results.join(',').toStdString();
    EXPECT_EQ(reader_.claims, claims + 1);
    EXPECT_EQ(reader_.releases, reader_.claims);
  }
}

TEST_F(FprintdTest, PlatformFailuresAreNotUnlockedRatherThanErrors) {
  reader_.claimRefused = true;  // another program holds the reader
  EXPECT_FALSE(authenticate());
  reader_.claimRefused = false;
  reader_.enrolled.clear();
  EXPECT_FALSE(authenticate());
  EXPECT_EQ(reader_.releases, reader_.claims - 1);  // a refused claim holds nothing to release
  reader_.hasDevice = false;
  EXPECT_FALSE(authenticate());

  // Without the plug-in: not available, not unlocked.
  auto none = std::make_shared<ChannelRegistry>();
  PlatformBiometricUnlock missing(none);
  EXPECT_FALSE(runToCompletion(missing.isAvailable()));
  EXPECT_FALSE(runToCompletion(missing.authenticate("Unlock Tolumbra")));
}

// Runs events (the fake daemon answers on this thread) until `done` holds; false after a minute.
bool eventually(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// The program quits while the check waits for a finger: the unlock goes at once (the check would
// wait an hour here), the check is cancelled and answers not unlocked, and the reader is released.
TEST_F(FprintdTest, AnUnlockDestroyedWhileTheCheckWaitsCancelsItWithoutWaiting) {
  auto channels = std::make_shared<ChannelRegistry>();
  channels->registerChannel(channels::kLocalAuth,
                            runner::FprintdBiometrics({address_, std::chrono::hours(1)}).handler());
  auto unlock = std::make_unique<PlatformBiometricUnlock>(channels);
  reader_.results.clear();  // the reader waits for a finger that never comes
  QCoro::Task<bool> checking = unlock->authenticate("Unlock Tolumbra");
  ASSERT_TRUE(eventually([&] { return reader_.claims == 1; }));
  unlock.reset();
  EXPECT_FALSE(runToCompletion(std::move(checking)));
  ASSERT_TRUE(eventually([&] { return reader_.releases == 1; }));

  // Nothing waits: cancel answers false and a later check runs as before.
  EXPECT_FALSE(channels->invoke(channels::kLocalAuth, local_auth::kCancel,
                                nlohmann::ordered_json::object())["cancelled"].get<bool>());
  reader_.results = {QStringLiteral("verify-match")};
  PlatformBiometricUnlock again(channels);
  EXPECT_TRUE(runToCompletion(again.authenticate("Unlock Tolumbra")));
}

}  // namespace

#include "fprintd_biometrics_test.moc"
