/*
 * Checks that an installation gets one lasting identifier: made on first use, written to the
 * secure store and found again by later objects on that store. The fixture puts a
 * PlatformSecureStore over an in-memory storage that counts reads and writes, which shows when
 * DeviceIdentity answers from its own memory. The last test slows the store down so that several
 * first calls overlap, and expects them to share one read and one write.
 */
#include "core/device_identity.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include "core/secure_store.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/uuid.h"
#include "support/in_memory_secure_storage.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

// The order of the members matters: they are initialised as declared, and both storage and store
// are built from channels.
class DeviceIdentityTest : public ::testing::Test {
 protected:
  DeviceIdentityTest()
      : storage(InMemorySecureStorage::install(channels)),
        store(std::make_shared<PlatformSecureStore>(channels)) {}

  ChannelRegistry channels;
  std::shared_ptr<InMemorySecureStorage> storage;
  std::shared_ptr<PlatformSecureStore> store;
};

TEST_F(DeviceIdentityTest, MakesAVersionFourIdOnceAndKeepsIt) {
  DeviceIdentity identity(store);
  const std::string first = runToCompletion(identity.installationId());
  const std::string second = runToCompletion(identity.installationId());

  EXPECT_TRUE(uuid::isValid(first)) << first;
  // In the 8-4-4-4-12 text of a UUID, index 14 is the version digit and index 19 the variant
  // digit, which is 8, 9, a or b.
  EXPECT_EQ(first[14], '4') << first;
  EXPECT_NE(std::string("89ab").find(first[19]), std::string::npos) << first;
  EXPECT_EQ(second, first);
  EXPECT_EQ(storage->values.at(DeviceIdentity::kInstallationIdKey), first);
  // Two calls, one read: the second is answered by the object itself.
  EXPECT_EQ(storage->reads, 1);
  EXPECT_EQ(storage->writes, 1);

  // A new object on the same store (the next start) finds the same id.
  DeviceIdentity later(store);
  EXPECT_EQ(runToCompletion(later.installationId()), first);
  EXPECT_EQ(storage->writes, 1);
}

TEST_F(DeviceIdentityTest, StoredValueIsTakenAsItIs) {
  // An identifier that is no UUID is neither refused nor replaced, so a device keeps the one it
  // has.
  storage->values[DeviceIdentity::kInstallationIdKey] = "legacy-device-7";
  DeviceIdentity identity(store);
  EXPECT_EQ(runToCompletion(identity.installationId()), "legacy-device-7");
  EXPECT_EQ(storage->writes, 0);
}

TEST_F(DeviceIdentityTest, DeletedIdIsMadeAnewByTheNextIdentity) {
  // The identity is a temporary that ends with this statement, so the next one cannot answer from
  // a remembered value.
  const std::string first = runToCompletion(DeviceIdentity(store).installationId());
  storage->values.clear();  // a reinstallation
  const std::string second = runToCompletion(DeviceIdentity(store).installationId());
  EXPECT_TRUE(uuid::isValid(second));
  EXPECT_NE(second, first);
  EXPECT_EQ(storage->values.at(DeviceIdentity::kInstallationIdKey), second);
}

TEST_F(DeviceIdentityTest, NameAndPlatformOfThisBuild) {
  EXPECT_EQ(DeviceIdentity::deviceName(), "Tolumbra Linux");
  EXPECT_EQ(DeviceIdentity::platform(), "Linux");
}

// A store whose reads take a while, so that first calls overlap.
class SlowStore : public SecureStore {
 public:
  explicit SlowStore(std::shared_ptr<SecureStore> inner) : inner_(std::move(inner)) {}
  // The count rises before the wait, so reads that overlap are all counted. The key is taken by
  // value because the coroutine still needs it after the timer.
  QCoro::Task<std::optional<std::string>> read(std::string key) override {
    ++reads;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(30);
    co_await timer;
    auto reading = inner_->read(std::move(key));
    co_return co_await std::move(reading);
  }
  QCoro::Task<void> write(std::string key, std::string value) override {
    auto writing = inner_->write(std::move(key), std::move(value));
    co_await std::move(writing);
  }
  QCoro::Task<void> remove(std::string key) override {
    auto removing = inner_->remove(std::move(key));
    co_await std::move(removing);
  }
  int reads = 0;

 private:
  std::shared_ptr<SecureStore> inner_;
};

// All three calls start before the first await. QCoro tasks run at once up to their first
// suspension, so the second and third arrive while the first still waits for the slow read.
// Awaiting each call before making the next would test the remembered value instead.
QCoro::Task<std::vector<std::string>> threeAtOnce(DeviceIdentity* identity) {
  auto a = identity->installationId();
  auto b = identity->installationId();
  auto c = identity->installationId();
  std::vector<std::string> ids;
  ids.push_back(co_await std::move(a));
  ids.push_back(co_await std::move(b));
  ids.push_back(co_await std::move(c));
  co_return ids;
}

TEST_F(DeviceIdentityTest, OverlappingFirstCallsAgreeOnOneId) {
  auto slow = std::make_shared<SlowStore>(store);
  DeviceIdentity identity(slow);
  const std::vector<std::string> ids = runToCompletion(threeAtOnce(&identity));
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_FALSE(ids[0].empty());
  EXPECT_EQ(ids[1], ids[0]);
  EXPECT_EQ(ids[2], ids[0]);
  // Separate lookups would each find the store empty and could each make an identifier; a single
  // read and write show that the callers shared one.
  EXPECT_EQ(slow->reads, 1);
  EXPECT_EQ(storage->writes, 1);
}

}  // namespace
