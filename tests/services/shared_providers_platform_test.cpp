// The shared providers over the platform and the database: secure storage, device identity, the
// device-mode business list, connectivity, and the root's providers without the root.
#include "services/shared_providers_fixture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::shared_providers_test {

// Runs the event loop until a precise timer of `interval` started now has fired `rounds` times:
// by then every timer of that interval or a shorter one started before it has fired as often, so
// what such a timer would have done has happened, however loaded the machine.
void runTimerRounds(std::chrono::milliseconds interval, int rounds) {
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  int fired = 0;
  QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
  timer.start(interval);
  ASSERT_TRUE(QTest::qWaitFor([&fired, rounds] { return fired >= rounds; }, 10000));
}

TEST_F(SharedProvidersTest, SecureStoreAndDeviceIdentityUseTheChannelRegistry) {
  auto& container = make();
  auto identity = container.read(deviceIdentityProvider);
  std::string id = runToCompletion(identity->installationId());
  EXPECT_EQ(storage_->values.at(DeviceIdentity::kInstallationIdKey), id);

  auto store = container.read(secureStoreProvider);
  runToCompletion(store->write("auth.session", "s"));
  EXPECT_EQ(storage_->values.at("auth.session"), "s");

  // Without the root, the registry is empty: the store fails instead of falling back.
  StateContainer bare({databaseProvider.overrideWithValue(db_)});
  auto bareStore = bare.read(secureStoreProvider);
  EXPECT_THROW(runToCompletion(bareStore->read("auth.session")), ChannelException);
}

TEST_F(SharedProvidersTest, LocalBusinessListReadsDeviceBusinessesByName) {
  insertBusiness("b-3", "Zarif Traders", "local");
  insertBusiness("b-1", "Amin Shop", "local");
  insertBusiness("b-2", "Cloud Co", "cloud");
  auto& container = make();
  auto list = runToCompletion(container.read(localBusinessListProvider.future()));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "b-1");
  EXPECT_EQ(list[0].name, "Amin Shop");
  EXPECT_EQ(list[0].baseCurrencyCode, "AFN");
  EXPECT_EQ(list[0].roleName, "Owner");
  EXPECT_TRUE(list[0].isLocal);
  EXPECT_EQ(list[0].permissions.size(), 14u);
  EXPECT_EQ(list[1].id, "b-3");

  // A new device business shows after the revision is raised, not before.
  insertBusiness("b-4", "Baran", "local");
  EXPECT_EQ(container.read(localBusinessListProvider).requireValue().size(), 2u);
  container.read(localBusinessesRevisionProvider.notifier())->update([](int v) { return v + 1; });
  list = runToCompletion(container.read(localBusinessListProvider.future()));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].name, "Baran");

  // A theme change reads nothing again.
  change(themeChange(ThemeMode::dark));
  EXPECT_FALSE(container.read(localBusinessListProvider).isLoading());
}

TEST(ConnectivityReportTest, OnlineRule) {
  struct Case {
    const char* report;
    bool online;
  };
  const std::vector<Case> cases = {
      {R"({"kinds": ["none"]})", false},
      {R"({"kinds": []})", false},
      {R"({"kinds": ["wifi", "none"]})", true},
      {R"({"kinds": ["ethernet"]})", true},
      {R"({"status": "none"})", false},
      {R"({"status": "online"})", true},
      {R"({"status": "unknown"})", true},
      {R"({})", true},
      {R"([1])", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(onlineFromConnectivityReport(Json::parse(c.report)), c.online) << c.report;
  }
}

TEST_F(SharedProvidersTest, ConnectivityAsksOnceThenFollowsChanges) {
  auto answer = std::make_shared<std::string>("none");
  auto calls = std::make_shared<int>(0);
  channels_->registerChannel(channels::kConnectivity,
                             [answer, calls](const std::string& method, const Json&) {
                               ++*calls;
                               if (method != "check") throw ChannelException("bad", method);
                               return Json{{"status", *answer}};
                             });
  // A platform that announces no changes: the stream polls.
  auto& container =
      make(AppSettings(),
           {connectivityCheckIntervalProvider.overrideWithValue(10ms),
            connectivityChangesProvider.overrideWithValue(std::shared_ptr<ConnectivityChanges>())});
  std::vector<bool> seen;
  auto subscription = container.listen(connectivityProvider,
                                       [&seen](const AsyncValue<bool>& v) {
                                         if (v.hasValue()) seen.push_back(*v.value());
                                       },
                                       {.fireImmediately = true, .onError = {}});
  EXPECT_EQ(seen, std::vector<bool>{false});
  *answer = "online";
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 2000));
  EXPECT_TRUE(seen.back());
  *answer = "none";
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 2000));
  EXPECT_FALSE(seen.back());

  // Without a connectivity plug-in the hint is online.
  StateContainer bare({databaseProvider.overrideWithValue(db_)});
  EXPECT_EQ(bare.read(connectivityProvider).value(), std::optional<bool>(true));

  // The checks stop with the container: three rounds of the interval later nothing more was asked.
  container_.reset();
  const int before = *calls;
  runTimerRounds(10ms, 3);
  EXPECT_EQ(*calls, before);
}

// Announces changes when the test says so, as a platform backend's change signal would.
class AnnouncedChanges : public ConnectivityChanges {
 public:
  std::function<void()> subscribe(std::function<void()> changed) override {
    const int id = ++lastId_;
    subscribers_[id] = std::move(changed);
    return [this, id] { subscribers_.erase(id); };
  }
  void announce() {
    auto subscribers = subscribers_;
    for (auto& [id, changed] : subscribers) changed();
  }
  std::size_t subscribers() const { return subscribers_.size(); }

 private:
  int lastId_ = 0;
  std::map<int, std::function<void()>> subscribers_;
};

TEST_F(SharedProvidersTest, ConnectivityFollowsAnnouncedChangesWithoutPolling) {
  auto answer = std::make_shared<std::string>("online");
  auto calls = std::make_shared<int>(0);
  channels_->registerChannel(channels::kConnectivity,
                             [answer, calls](const std::string&, const Json&) {
                               ++*calls;
                               return Json{{"status", *answer}};
                             });
  auto changes = std::make_shared<AnnouncedChanges>();
  // A check interval that would poll at once if the stream polled at all.
  auto& container = make(AppSettings(), {connectivityCheckIntervalProvider.overrideWithValue(0ms),
                                         connectivityChangesProvider.overrideWithValue(
                                             std::shared_ptr<ConnectivityChanges>(changes))});
  std::vector<bool> seen;
  auto subscription = container.listen(connectivityProvider,
                                       [&seen](const AsyncValue<bool>& v) {
                                         if (v.hasValue()) seen.push_back(*v.value());
                                       },
                                       {.fireImmediately = true, .onError = {}});
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_EQ(*calls, 1);

  // The platform's state changes: nothing is asked until the change is announced, and the new
  // state arrives with the announcement, before the event loop turns.
  *answer = "none";
  runTimerRounds(0ms, 3);
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(seen, std::vector<bool>{true});
  changes->announce();
  EXPECT_EQ(*calls, 2);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  // An announcement that changes nothing sends nothing; the way back online is followed too.
  changes->announce();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  *answer = "online";
  changes->announce();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));

  // The stream lets go of the announcements with its container.
  EXPECT_EQ(changes->subscribers(), 1u);
  container_.reset();
  EXPECT_EQ(changes->subscribers(), 0u);
  const int before = *calls;
  changes->announce();
  EXPECT_EQ(*calls, before);
}

TEST_F(SharedProvidersTest, RootProvidersWithoutTheRoot) {
  StateContainer bare({databaseProvider.overrideWithValue(db_)});
  EXPECT_EQ(bare.read(appVersionProvider), "1.0.0");
  EXPECT_EQ(bare.read(initialSettingsProvider), AppSettings());
  RestoreDatabase restore = bare.read(restoreDatabaseProvider);
  try {
    runToCompletion(restore(std::string("x.sqlite")));
    FAIL() << "restored";
  } catch (const UnsupportedOperationError& e) {
    EXPECT_STREQ(e.what(), "Restore is not available here.");
  }
}

}  // namespace quenvar::shared_providers_test
