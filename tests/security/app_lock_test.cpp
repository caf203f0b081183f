/*
 * Exercises the PIN lock from the stored record up to the controller that decides whether the
 * application is locked. PlatformSecureStore talks over a channel to an in-memory storage, so a
 * test can read or plant raw values by key. Time comes from a wall clock and a monotonic clock
 * moved by hand, together for time that passes and apart for a changed device clock. A second
 * service or controller over the same storage and clocks stands for a program restart. Coroutines
 * are run to their end with runToCompletion, so a test's steps happen in order.
 */
#include "security/app_lock.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <regex>

#include "core/secure_store.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "support/in_memory_secure_storage.h"

using namespace quenvar;
using namespace quenvar::testing;
using namespace std::chrono_literals;
using std::chrono::seconds;

namespace {

constexpr int kTestIterations = 1000;  // the lowest count a record may carry: fast under ASan

// The wall clock and the monotonic clock, moved together or apart by the test.
struct Clocks {
  // StoredLockOutReadsUtcAndLocalWallTime spells out end times a few seconds around this moment,
  // so a different start here breaks its table.
  FakeClock wall{std::chrono::sys_days{std::chrono::year{2026} / 3 / 20} + 10h};
  std::chrono::steady_clock::time_point steady{1000h};
  // The returned function holds a pointer to this object and reads `steady` at each call. A later
  // change is therefore seen at once, but the Clocks object must stay in place and outlive
  // whatever uses the function.
  SteadyNow steadyNow() {
    return [this] { return steady; };
  }
  void advance(std::chrono::system_clock::duration by) {
    wall.advance(by);
    steady += by;
  }
};

// Gives the answer set by the test and keeps the reasons it was asked with. The answer is no by
// default, so a test must set it before a biometric unlock can succeed.
class FakeBiometric : public BiometricUnlock {
 public:
  QCoro::Task<bool> authenticate(std::string reason) override {
    reasons.push_back(reason);
    co_return answer;
  }
  QCoro::Task<bool> isAvailable() override { co_return true; }
  bool answer = false;
  std::vector<std::string> reasons;
};

class AppLockTest : public ::testing::Test {
 protected:
  AppLockTest()
      : storage(InMemorySecureStorage::install(channels)),
        store(std::make_shared<PlatformSecureStore>(channels)),
        service(newService()) {}

  // Nothing held in memory by the previous service is passed on; the new one has just the stored
  // values and the current clocks to work from.
  std::shared_ptr<AppLockService> newService() {
    return std::make_shared<AppLockService>(store, clocks.wall, kTestIterations,
                                            clocks.steadyNow());
  }
  bool verify(const std::string& pin) { return runToCompletion(service->verifyPin(pin)); }
  // The rest of the wait, measured against the wall clock, or nothing when no lock-out is open.
  // The cast drops fractions of a second, which is exact here as long as the clocks move by whole
  // seconds.
  std::optional<seconds> lockedFor() {
    auto until = runToCompletion(service->lockedUntil());
    if (!until) return std::nullopt;
    return std::chrono::duration_cast<seconds>(*until - clocks.wall.now());
  }
  // Answers nothing for a missing key, so a removed value can be told from a stored empty text.
  std::optional<std::string> value(const char* key) {
    auto it = storage->values.find(key);
    if (it == storage->values.end()) return std::nullopt;
    return it->second;
  }

  // Members are built in this order, whatever the constructor lists: the storage needs the
  // channels, and newService() reads the store and the clocks, so `service` must stay last.
  Clocks clocks;
  ChannelRegistry channels;
  std::shared_ptr<InMemorySecureStorage> storage;
  std::shared_ptr<PlatformSecureStore> store;
  std::shared_ptr<AppLockService> service;
};

std::vector<std::uint8_t> base64(const std::string& text) {
  const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(text));
  return {raw.begin(), raw.end()};
}

TEST_F(AppLockTest, PinRecordIsExactJsonAndANewSaltEachTime) {
  AppLockService standard(store, clocks.wall);  // the production count
  runToCompletion(standard.setPin("2580"));
  const std::string first = *value(AppLockService::kPinKey);
  // 16 salt bytes make 24 base64 characters, 22 and two of padding; 32 hash bytes make 44, 43 and
  // one of padding. regex_match needs the whole text to fit, so the order of the fields and the
  // absence of spaces are fixed too.
  const std::regex shape(
      R"(\{"v":1,"iter":120000,"salt":"[A-Za-z0-9+/]{22}==","hash":"[A-Za-z0-9+/]{43}="\})");
  EXPECT_TRUE(std::regex_match(first, shape)) << first;

  const auto record = nlohmann::json::parse(first);
  const auto salt = base64(record["salt"]);
  EXPECT_EQ(salt.size(), 16u);
  // Deriving the key again from the stored salt and count shows that the record alone is enough to
  // verify the PIN later.
  EXPECT_EQ(base64(record["hash"]), AppLockService::deriveKey("2580", salt, 120000));

  runToCompletion(standard.setPin("2580"));
  const auto second = nlohmann::json::parse(*value(AppLockService::kPinKey));
  EXPECT_NE(second["salt"], record["salt"]);
  EXPECT_NE(second["hash"], record["hash"]);
}

TEST_F(AppLockTest, OnlyFourToEightAsciiDigitsArePins) {
  struct Case {
    std::string pin;
    bool valid;
  };
  // The foreign digits are several bytes each in UTF-8: four Persian digits take 8 bytes, which a
  // check of the byte length alone would accept.
  const std::vector<Case> cases = {
      {"1234", true},       {"12345678", true}, {"0000", true}, {"123", false},
      {"123456789", false}, {"12a4", false},    {"", false},    {" 1234", false},
      {"1234\n", false},    {"۱۲۳۴", false},  // Persian digits
      {"١٢٣٤", false},                        // Arabic-Indic digits
      {"１２３４", false},                    // full-width digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppLockService::isValidPin(c.pin), c.valid) << c.pin;
    // Valid PINs stop here and are not stored, which is what lets the check after the loop expect
    // an empty storage.
    if (c.valid) continue;
    try {
      runToCompletion(service->setPin(c.pin));
      ADD_FAILURE() << "accepted " << c.pin;
    } catch (const std::invalid_argument& error) {
      // The comparison is byte for byte, so the en dash in the message counts as well.
      EXPECT_STREQ(error.what(), "PIN must be 4–8 digits");
    }
  }
  EXPECT_TRUE(storage->values.empty());
}

TEST_F(AppLockTest, WrongPinsLockOutOnTheTableFromTheFifth) {
  runToCompletion(service->setPin("2580"));
  // The wait after the n-th wrong PIN in a row.
  const std::vector<std::pair<int, std::optional<seconds>>> table = {
      {1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}, {4, std::nullopt}, {5, 30s},
      {6, 60s},          {7, 120s},         {8, 240s},         {9, 480s},         {10, 960s},
      {11, 1920s},       {12, 3600s},       {13, 3600s},       {20, 3600s}};
  // The count runs on across the rows, and the inner loop makes up the missing attempts: row 20
  // plays failures 14 to 20. From the fifth failure the wait doubles from 30 s; the eleventh gives
  // 30 * 64 = 1920 s, and the twelfth would give 3840 s but is held to 3600 s.
  int n = 0;
  for (const auto& [row, wait] : table) {
    while (n < row) {
      // An open lock-out must be waited out first, because an attempt made during it is refused
      // without being counted and the count would fall behind n.
      if (auto open = lockedFor()) clocks.advance(*open);
      ASSERT_FALSE(verify("1111"));
      ++n;
    }
    EXPECT_EQ(value(AppLockService::kFailuresKey), std::to_string(n)) << n;
    EXPECT_EQ(lockedFor(), wait) << n;
    EXPECT_EQ(value(AppLockService::kLockedUntilKey).has_value(), wait.has_value()) << n;
  }
  // A count this large must still give the longest wait, so the doubling may not overflow.
  EXPECT_EQ(AppLockService::lockoutAfter(1'000'000), 3600s);

  // The stored end is UTC text.
  const auto until = DateTime::fromSqlText(*value(AppLockService::kLockedUntilKey));
  EXPECT_TRUE(value(AppLockService::kLockedUntilKey)->ends_with("Z"));
  // The clocks have not moved since the twentieth failure, so the stored end is exactly one full
  // wait ahead.
  EXPECT_EQ(until.timePoint(), clocks.wall.now() + 3600s);
}

TEST_F(AppLockTest, RightPinIsRefusedAndNotCountedDuringALockOut) {
  runToCompletion(service->setPin("2580"));
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(verify("1111"));
  // One second short of the 30 s wait, to test both sides of its end: still refused at 29 s, open
  // at exactly 30 s.
  clocks.advance(29s);
  EXPECT_FALSE(verify("2580"));
  EXPECT_FALSE(verify("1111"));
  EXPECT_EQ(value(AppLockService::kFailuresKey), "5");
  EXPECT_EQ(lockedFor(), 1s);

  clocks.advance(1s);
  EXPECT_EQ(lockedFor(), std::nullopt);
  EXPECT_TRUE(verify("2580"));
  // A right PIN clears the count and the stored end, so the next wrong PIN starts again at one.
  EXPECT_FALSE(value(AppLockService::kFailuresKey));
  EXPECT_FALSE(value(AppLockService::kLockedUntilKey));
}

TEST_F(AppLockTest, WallClockChangesNeitherLiftNorStretchALockOut) {
  runToCompletion(service->setPin("2580"));
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(verify("1111"));

  // Wall clock a day ahead, no real time passed: still locked for the full wait.
  clocks.wall.advance(24h);
  // lockedFor() subtracts the moved wall clock, so a result of 30 s means that the end reported by
  // the service has moved a day ahead with it.
  EXPECT_EQ(lockedFor(), 30s);
  EXPECT_FALSE(verify("2580"));

  // Wall clock two days back, 30 real seconds later: the lock-out is over.
  clocks.wall.advance(-48h);
  clocks.steady += 30s;
  EXPECT_EQ(lockedFor(), std::nullopt);
  EXPECT_TRUE(verify("2580"));
}

TEST_F(AppLockTest, StoredLockOutIsHeldToItsWaitAfterARestart) {
  runToCompletion(service->setPin("2580"));
  // The fifth failure opens a 30 s wait, which the next round skips, and the sixth opens one of 60
  // s that is still untouched when the loop ends.
  for (int i = 0; i < 6; ++i) {
    if (auto open = lockedFor()) clocks.advance(*open);
    ASSERT_FALSE(verify("1111"));
  }
  // The program restarts with the wall clock a day behind: the stored end lies a day and a
  // minute ahead, but the sixth failure allows only 60 s.
  clocks.wall.advance(-24h);
  service = newService();
  EXPECT_EQ(lockedFor(), 60s);
  // Only the monotonic clock moves, so the restarted service must count the wait down on it and
  // not on the wall clock, which is still a day behind.
  clocks.steady += 60s;
  EXPECT_EQ(lockedFor(), std::nullopt);
  EXPECT_TRUE(verify("2580"));

  // A restart within the wait keeps the rest of it.
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(verify("1111"));
  // This time the wall clock is right, so the stored end gives the rest: 30 s less the 10 s that
  // passed before the restart.
  clocks.advance(10s);
  service = newService();
  EXPECT_EQ(lockedFor(), 20s);
}

// A record kept by another writer holds the device's local wall time without a zone; this
// program writes UTC with "Z". Both name the same end. The device here is in Kabul (+04:30), so
// a wall time misread as UTC would move the end four and a half hours.
TEST_F(AppLockTest, StoredLockOutReadsUtcAndLocalWallTime) {
  DateTime::setLocalOffsetFunction([](std::int64_t) { return std::int64_t{4 * 3600 + 1800}; });
  // The offset function is set on DateTime itself and would outlast this test. The destructor
  // clears it however the test is left, by an exception too.
  struct RestoreOffset {
    ~RestoreOffset() { DateTime::setLocalOffsetFunction({}); }
  } restore;
  // The wall clock reads 2026-03-20 10:00:00 UTC, 14:30:00 in Kabul.
  struct Case {
    const char* stored;
    std::optional<seconds> lockedFor;
  };
  // Local 14:30:20 less 4:30 is 10:00:20 UTC, 20 s ahead of the clock. Local 13:00 is 08:30 UTC
  // and long over, but read as UTC it would lie three hours ahead and lock.
  const std::vector<Case> cases = {
      {"2026-03-20T10:00:20.000Z", 20s},
      {"2026-03-20T14:30:20.000", 20s},
      {"2026-03-20T14:30:20.000250", 20s},  // microseconds, as they are written when not zero
      {"2026-03-20T14:30:20", 20s},
      {"2026-03-20T14:30:20.000 +04:30", 20s},
      {"2026-03-20T14:29:59.000", std::nullopt},  // over in Kabul, ahead if it were UTC
      {"2026-03-20T09:59:59.000Z", std::nullopt},
      {"2026-03-20T13:00:00.000", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const Case& c : cases) {
    storage->values[AppLockService::kFailuresKey] = "5";  // allows a wait of up to 30 s
    storage->values[AppLockService::kLockedUntilKey] = c.stored;
    service = newService();
    const auto until = runToCompletion(service->lockedUntil());
    EXPECT_EQ(until ? std::optional<seconds>(
                          std::chrono::duration_cast<seconds>(*until - clocks.wall.now()))
                    : std::nullopt,
              c.lockedFor)
        << c.stored;
    // A record that is over, or unreadable, is left as it is.
    if (!c.lockedFor) {
      EXPECT_EQ(value(AppLockService::kLockedUntilKey), c.stored);
    }
  }

  // A lock-out read from the local form refuses the right PIN until it ends, then lets it in.
  runToCompletion(service->setPin("2580"));
  // Planted after setPin, which resets the count, and before the new service that has to find it.
  storage->values[AppLockService::kFailuresKey] = "5";
  storage->values[AppLockService::kLockedUntilKey] = "2026-03-20T14:30:20.000";
  service = newService();
  EXPECT_FALSE(verify("2580"));
  EXPECT_EQ(value(AppLockService::kFailuresKey), "5");
  clocks.advance(20s);
  EXPECT_TRUE(verify("2580"));
  EXPECT_FALSE(value(AppLockService::kLockedUntilKey));
}

TEST_F(AppLockTest, UnusablePinRecordsAreRefusedNotTakenAsNoPin) {
  const std::string salt = "AAAAAAAAAAAAAAAAAAAAAA==";
  const std::string hash(43, 'A');
  // The salt and hash have the right lengths unless a row spoils them, so each row is refused for
  // its own fault: 999 is one below the lowest count, and "AAAA" decodes to 3 bytes instead of 32.
  const std::vector<std::string> records = {
      R"({"v":1,"iter":999,"salt":")" + salt + R"(","hash":")" + hash + R"(="})",
      R"({"v":1,"iter":10000001,"salt":")" + salt + R"(","hash":")" + hash + R"(="})",
      R"({"v":1,"iter":-5,"salt":")" + salt + R"(","hash":")" + hash + R"(="})",
      R"({"v":1,"iter":1000,"salt":"not base64!","hash":")" + hash + R"(="})",
      R"({"v":1,"iter":1000,"salt":")" + salt + R"(","hash":"AAAA"})",
      R"({"v":1,"salt":")" + salt + R"(","hash":")" + hash + R"(="})",
      "not json",
  };
  for (const auto& record : records) {
    storage->values[AppLockService::kPinKey] = record;
    // With no PIN set, verifyPin lets every text in. A damaged record taken for a missing one
    // would open the application, so it has to throw instead.
    EXPECT_THROW(verify("2580"), AppLockRecordError) << record;
  }
  // The lowest allowed count is used as it stands, whatever "v" says.
  const auto digest = AppLockService::deriveKey("2580", base64(salt), 1000);
  storage->values[AppLockService::kPinKey] =
      R"({"v":7,"iter":1000,"salt":")" + salt + R"(","hash":")" +
      QByteArray(reinterpret_cast<const char*>(digest.data()), 32).toBase64().toStdString() +
      R"("})";
  EXPECT_TRUE(verify("2580"));
}

TEST_F(AppLockTest, StorageLifecycleOfTheKeys) {
  EXPECT_TRUE(verify("anything"));  // no PIN: every text opens
  EXPECT_FALSE(runToCompletion(service->isEnabled()));

  runToCompletion(service->setPin("2580"));
  runToCompletion(service->setBiometric(true));
  EXPECT_FALSE(verify("1111"));
  runToCompletion(service->setPin("13579"));  // a new PIN resets the count, keeps biometric
  EXPECT_FALSE(value(AppLockService::kFailuresKey));
  EXPECT_EQ(value(AppLockService::kBiometricKey), "true");
  EXPECT_TRUE(runToCompletion(service->biometricEnabled()));
  // The old PIN no longer opens, and this attempt leaves a failure count behind that disable()
  // must remove with the other keys.
  EXPECT_FALSE(verify("2580"));

  runToCompletion(service->disable());
  EXPECT_TRUE(storage->values.empty());
  EXPECT_FALSE(runToCompletion(service->biometricEnabled()));
}

TEST(AppLockCompare, ConstantTimeEqualsNeedsSameLengthAndBytes) {
  // The differing byte is tried at the end and at the start, and a shorter prefix must not pass as
  // equal.
  const std::vector<std::uint8_t> a = {1, 2, 3, 4};
  EXPECT_TRUE(AppLockService::constantTimeEquals(a, a));
  EXPECT_FALSE(AppLockService::constantTimeEquals(a, {1, 2, 3, 5}));
  EXPECT_FALSE(AppLockService::constantTimeEquals(a, {0, 2, 3, 4}));
  EXPECT_FALSE(AppLockService::constantTimeEquals(a, {1, 2, 3}));
  EXPECT_TRUE(AppLockService::constantTimeEquals({}, {}));
}

// ---- the controller ---------------------------------------------------------------------------

class AppLockControllerTest : public AppLockTest {
 protected:
  // build() has finished when the controller is returned, so the state is already read from the
  // storage and signals connected afterwards do not see that first load.
  std::unique_ptr<AppLockController> newController() {
    auto controller = std::make_unique<AppLockController>(service, biometric, clocks.wall,
                                                          AppLockController::kLockAfterBackground,
                                                          clocks.steadyNow());
    runToCompletion(controller->build());
    return controller;
  }
  std::shared_ptr<FakeBiometric> biometric = std::make_shared<FakeBiometric>();
};

TEST_F(AppLockControllerTest, StartsLockedOnlyWithAPin) {
  // The three values are, in order: the lock is on, the application is locked now, biometric
  // unlock is on.
  EXPECT_EQ(newController()->state(), (AppLockState{false, false, false}));
  runToCompletion(service->setPin("2580"));
  EXPECT_EQ(newController()->state(), (AppLockState{true, true, false}));
  runToCompletion(service->setBiometric(true));
  auto controller = newController();
  EXPECT_EQ(controller->state(), (AppLockState{true, true, true}));

  biometric->answer = false;
  EXPECT_FALSE(runToCompletion(controller->unlockWithBiometric("Unlock")));
  EXPECT_TRUE(controller->state()->locked);
  biometric->answer = true;
  EXPECT_TRUE(runToCompletion(controller->unlockWithBiometric("Unlock")));
  EXPECT_EQ(controller->state(), (AppLockState{true, false, true}));
  EXPECT_EQ(biometric->reasons, (std::vector<std::string>{"Unlock", "Unlock"}));
}

TEST_F(AppLockControllerTest, FailsClosedWhenTheStateCannotBeRead) {
  runToCompletion(service->setPin("2580"));
  storage->failWith = secure_storage::kUnavailable;
  auto controller = newController();
  // An unreadable state stays empty rather than becoming "lock off", and the application is
  // covered meanwhile.
  EXPECT_FALSE(controller->state());
  EXPECT_TRUE(controller->coversApplication());
  EXPECT_FALSE(controller->loadError().empty());
  EXPECT_FALSE(runToCompletion(controller->unlockWithBiometric("Unlock")));

  storage->failWith.reset();  // a later build that reads the state starts locked
  runToCompletion(controller->build());
  EXPECT_EQ(controller->state(), (AppLockState{true, true, false}));
}

TEST_F(AppLockControllerTest, LocksAgainAfterSixtySecondsAway) {
  runToCompletion(service->setPin("2580"));
  struct Case {
    const char* name;
    seconds wall;
    seconds steady;
    bool locks;
  };
  // Either clock reaching 60 s is enough to lock. Setting the wall clock back cannot hide 60 real
  // seconds, and setting it an hour ahead locks after only 10.
  const std::vector<Case> cases = {
      {"59 s away", 59s, 59s, false},
      {"60 s away", 60s, 60s, true},
      {"an hour away", 3600s, 3600s, true},
      {"wall clock set back while away 60 s", -3600s, 60s, true},
      {"wall clock set ahead, 10 s away", 3600s, 10s, true},
  };
  for (const auto& c : cases) {
    auto controller = newController();
    // A new controller starts locked while a PIN is set, so each case must unlock first to show
    // what the time away does.
    ASSERT_TRUE(runToCompletion(controller->unlockWithPin("2580")));
    controller->onBackground();
    clocks.wall.advance(c.wall / 2);
    controller->onBackground();  // the earliest moment away counts
    // The rest is taken by subtraction because halving whole seconds rounds: 59 s is split into 29
    // s and 30 s.
    clocks.wall.advance(c.wall - c.wall / 2);
    clocks.steady += c.steady;
    controller->onForeground();
    EXPECT_EQ(controller->state()->locked, c.locks) << c.name;
    controller->onForeground();  // no second pause: nothing changes
    EXPECT_EQ(controller->state()->locked, c.locks) << c.name;
  }

  // With the lock off, time away changes nothing.
  runToCompletion(service->disable());
  auto controller = newController();
  controller->onBackground();
  clocks.advance(600s);
  controller->onForeground();
  EXPECT_EQ(controller->state(), (AppLockState{false, false, false}));
}

TEST_F(AppLockControllerTest, EnableDisableAndWrongPinsCount) {
  auto controller = newController();
  int changes = 0;
  QObject::connect(controller.get(), &AppLockController::stateChanged, [&] { ++changes; });
  runToCompletion(controller->enable("2580"));
  // Turning the lock on leaves the application open for the running controller; only one built
  // later would start locked.
  EXPECT_EQ(controller->state(), (AppLockState{true, false, false}));
  runToCompletion(controller->setBiometric(true));
  EXPECT_EQ(controller->state(), (AppLockState{true, false, true}));

  // disable() checks the PIN like an unlock does, so a wrong one changes no state but counts
  // towards the lock-out.
  EXPECT_FALSE(runToCompletion(controller->disable("1111")));
  EXPECT_EQ(controller->state(), (AppLockState{true, false, true}));
  EXPECT_EQ(value(AppLockService::kFailuresKey), "1");

  EXPECT_TRUE(runToCompletion(controller->disable("2580")));
  EXPECT_EQ(controller->state(), (AppLockState{false, false, false}));
  EXPECT_TRUE(storage->values.empty());
  // One change each for enable, setBiometric and the disable with the right PIN; the refused
  // disable signals nothing.
  EXPECT_EQ(changes, 3);
}

}  // namespace
