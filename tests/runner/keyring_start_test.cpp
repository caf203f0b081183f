// The real program on a session bus of its own with no Secret Service on it (a desktop without a
// keyring): it starts to a usable window, and a PIN never opens for want of the keyring.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "support/private_bus.h"
#include "support/test_paths.h"

namespace {

using quenvar::testing::buildDir;
using quenvar::testing::PrivateBus;

class KeyringStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateBus::available()) GTEST_SKIP() << PrivateBus::kMissing;
    ASSERT_TRUE(home_.isValid());
    bus_ = std::make_unique<PrivateBus>();
    address_ = bus_->address();
    ASSERT_FALSE(address_.isEmpty());
  }

  void TearDown() override { bus_.reset(); }

  QString supportFolder() const { return home_.filePath("data/com.quenvarapp/QUENVAR"); }
  QString storeFile() const { return supportFolder() + "/private/secure-store.json"; }

  // Runs the program until its gate has read the lock; gives its report line.
  QString start() {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUENVAR_REPORT_READY", "1");
    env.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", home_.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
    QDir().mkpath(home_.filePath("runtime"));
    QFile::setPermissions(home_.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(buildDir() + "/quenvar", {});
    EXPECT_TRUE(program.waitForFinished(120000)) << program.errorString().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
      if (line.startsWith("quenvar: usable window") || line.startsWith("quenvar: locked") ||
          line.startsWith("quenvar: lock unreadable") || line.startsWith("quenvar: still")) {
        return QString::fromUtf8(line);
      }
    }
    return {};
  }

  void writeStore(const QByteArray& json) {
    ASSERT_TRUE(QDir().mkpath(supportFolder() + "/private"));
    QFile file(storeFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
  }

  QTemporaryDir home_;
  std::unique_ptr<PrivateBus> bus_;
  QString address_;
};

TEST_F(KeyringStartTest, StartsToAUsableWindowWithoutASecretService) {
  EXPECT_EQ(start(), "quenvar: usable window");
  // The lock's state was read from the program's own file place; nothing else was written there
  // that is not the user's alone.
  const QFileInfo folder(supportFolder() + "/private");
  if (folder.exists()) {
    EXPECT_EQ(int(folder.permissions()) & 0x0077, 0);  // nothing for the group or the others
  }
}

TEST_F(KeyringStartTest, APinKeptWithoutAKeyringStillLocksAtTheNextStart) {
  writeStore(R"({"v":1,"lockInKeyring":false,"values":{"lock.pin":"{\"v\":1}"}})");
  EXPECT_EQ(start(), "quenvar: locked");
}

TEST_F(KeyringStartTest, APinHeldByTheMissingKeyringKeepsTheApplicationCovered) {
  // The PIN was set while a keyring answered; that keyring is not on this bus.
  writeStore(R"({"v":1,"lockInKeyring":true,"values":{}})");
  const QString report = start();
  EXPECT_TRUE(report.startsWith("quenvar: lock unreadable: ")) << report.toStdString();
}

}  // namespace
