// The secure store without a keyring: what goes to the program's own file, what stays in memory,
// and when it refuses to fall back (a keyring that fails, a keyring that holds the PIN).
#include "core/fallback_secure_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "platform/async.h"
#include "platform/channels.h"
#include "support/in_memory_secure_storage.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

class FallbackSecureStoreTest : public ::testing::Test {
 protected:
  FallbackSecureStoreTest()
      : storage(InMemorySecureStorage::install(channels)),
        keyring(std::make_shared<PlatformSecureStore>(channels)),
        path(FallbackSecureStore::defaultPath(dir.filePath("support").toStdString())) {}

  // A store as a new start of the program makes it.
  std::unique_ptr<FallbackSecureStore> start() {
    return std::make_unique<FallbackSecureStore>(keyring, path);
  }

  QByteArray fileBytes() const {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static std::string failureOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const ChannelException& e) {
      return e.code();
    }
    return "none";
  }

  QTemporaryDir dir;
  ChannelRegistry channels;
  std::shared_ptr<InMemorySecureStorage> storage;
  std::shared_ptr<PlatformSecureStore> keyring;
  std::string path;
};

TEST_F(FallbackSecureStoreTest, WithoutAKeyringTheLockGoesToAPrivateFileAndTheSessionToMemory) {
  storage->failWith = secure_storage::kUnavailable;
  auto store = start();
  EXPECT_TRUE(runToCompletion(store->withoutKeyring()));
  EXPECT_EQ(store->where(), FallbackSecureStore::Where::file);

  runToCompletion(store->write("lock.pin", R"({"v":1,"hash":"h"})"));
  runToCompletion(store->write("lock.failures", "2"));
  runToCompletion(store->write("device.installation_id", "id-1"));
  runToCompletion(store->write("auth.session", R"({"accessToken":"secret-token"})"));
  EXPECT_EQ(runToCompletion(store->read("auth.session")), R"({"accessToken":"secret-token"})");

  // The file: the user's alone, in a folder of the user's alone, and never a token.
  const QFileInfo file(QString::fromStdString(path));
  ASSERT_TRUE(file.exists());
  EXPECT_EQ(int(file.permissions()) & 0x0077, 0) << std::hex << int(file.permissions());
  EXPECT_EQ(int(QFileInfo(file.absolutePath()).permissions()) & 0x0077, 0);
  EXPECT_FALSE(fileBytes().contains("secret-token"));
  EXPECT_FALSE(fileBytes().contains("auth.session"));

  // The next start: the lock and the id are there, the session is gone.
  auto next = start();
  EXPECT_EQ(runToCompletion(next->read("lock.pin")), R"({"v":1,"hash":"h"})");
  EXPECT_EQ(runToCompletion(next->read("device.installation_id")), "id-1");
  EXPECT_EQ(runToCompletion(next->read("auth.session")), std::nullopt);
  runToCompletion(next->remove("lock.failures"));
  runToCompletion(next->remove("lock.failures"));  // a missing key is no error
  EXPECT_EQ(runToCompletion(start()->read("lock.failures")), std::nullopt);
  EXPECT_TRUE(storage->values.empty());
}

TEST_F(FallbackSecureStoreTest, AKeyringThatFailsIsNeverReplacedByTheFile) {
  storage->failWith = secure_storage::kFailed;  // a locked keyring
  auto store = start();
  EXPECT_EQ(failureOf([&] { runToCompletion(store->read("lock.pin")); }), secure_storage::kFailed);
  EXPECT_EQ(failureOf([&] { runToCompletion(store->write("lock.pin", "x")); }),
            secure_storage::kFailed);
  EXPECT_EQ(store->where(), FallbackSecureStore::Where::unknown);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

  // Unlocked: the same store asks again and uses the keyring.
  storage->failWith.reset();
  runToCompletion(store->write("auth.session", "s"));
  EXPECT_EQ(store->where(), FallbackSecureStore::Where::keyring);
  EXPECT_EQ(storage->values.at("auth.session"), "s");

  // Gone away after it answered: its failures are raised, nothing falls back.
  storage->failWith = secure_storage::kUnavailable;
  EXPECT_EQ(failureOf([&] { runToCompletion(store->read("lock.pin")); }),
            secure_storage::kUnavailable);
}

TEST_F(FallbackSecureStoreTest, APinInTheKeyringIsNotLostWhenTheKeyringIsMissing) {
  {
    auto store = start();
    runToCompletion(store->write("lock.pin", "record"));
    EXPECT_EQ(storage->values.at("lock.pin"), "record");
  }
  // A start without the keyring that holds the PIN: every call fails, the lock stays closed.
  storage->failWith = secure_storage::kUnavailable;
  auto without = start();
  EXPECT_EQ(failureOf([&] { runToCompletion(without->read("lock.pin")); }),
            secure_storage::kFailed);
  EXPECT_EQ(failureOf([&] { runToCompletion(without->withoutKeyring()); }),
            secure_storage::kFailed);

  // The keyring back, the lock turned off: a later start without it runs from the file again.
  storage->failWith.reset();
  runToCompletion(start()->remove("lock.pin"));
  storage->failWith = secure_storage::kUnavailable;
  EXPECT_EQ(runToCompletion(start()->read("lock.pin")), std::nullopt);
}

TEST_F(FallbackSecureStoreTest, RecordsKeptWithoutAKeyringMoveIntoTheKeyringWhenOneAnswers) {
  storage->failWith = secure_storage::kUnavailable;
  {
    auto store = start();
    runToCompletion(store->write("lock.pin", "record"));
    runToCompletion(store->write("device.installation_id", "id-1"));
  }
  storage->failWith.reset();
  auto store = start();
  EXPECT_EQ(runToCompletion(store->read("lock.pin")), "record");
  EXPECT_EQ(storage->values.at("lock.pin"), "record");
  EXPECT_EQ(storage->values.at("device.installation_id"), "id-1");
  EXPECT_FALSE(fileBytes().contains("record"));

  // From now on the keyring holds the PIN: without it the lock stays closed.
  storage->failWith = secure_storage::kUnavailable;
  EXPECT_EQ(failureOf([&] { runToCompletion(start()->read("lock.pin")); }),
            secure_storage::kFailed);
}

TEST_F(FallbackSecureStoreTest, AnUnreadableFileFailsRatherThanReadingAsNoPin) {
  storage->failWith = secure_storage::kUnavailable;
  ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath()));
  for (const QByteArray& bytes :
       {QByteArray("{not json"), QByteArray(R"({"values":{"lock.pin":1}})"), QByteArray(R"([1,2])"),
        // Well-formed but nested past the bound every reader of outside JSON keeps.
        QByteArray(R"({"values":{},"x":)") + QByteArray(300, '[') + QByteArray(300, ']') + "}"}) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    EXPECT_EQ(failureOf([&] { runToCompletion(start()->read("lock.pin")); }),
              secure_storage::kFailed)
        << bytes.toStdString();
  }
}

}  // namespace
