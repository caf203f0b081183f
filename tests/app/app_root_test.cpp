#include "app/app_root.h"

#include "core/device_identity.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "services/settings_repository.h"
#include "support/in_memory_secure_storage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::app_root_test {

TEST(ApplicationVersionTest, TakesTheTextBeforeThePlus) {
  EXPECT_EQ(applicationVersion("1.0.1+2"), "1.0.1");
  EXPECT_EQ(applicationVersion("2.3.0+build+7"), "2.3.0");
  EXPECT_EQ(applicationVersion("1.4"), "1.4");
  EXPECT_EQ(applicationVersion("+5"), "");
  EXPECT_EQ(applicationVersion(std::nullopt), "");
  EXPECT_EQ(runningApplicationVersion(), "1.0.1");
}

std::vector<std::string> businessNames(StateContainer& container) {
  std::vector<std::string> names;
  for (const auto& b : runToCompletion(container.read(localBusinessListProvider.future())))
    names.push_back(b.name);
  return names;
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two jobs in turn; the first keeps the worker busy until the database is being closed (or for
// a moment when it is not), so the second is given after the close.
QCoro::Task<int> twoJobs(std::shared_ptr<AppDatabase> db, bool untilClosed) {
  SqlWorker* worker = &db->worker();
  QCoro::Task<int> first = db->run([worker, untilClosed](Sql&) {
    const auto end = std::chrono::steady_clock::now() + (untilClosed ? 5s : 10ms);
    while (std::chrono::steady_clock::now() < end && !(untilClosed && worker->isClosed()))
      std::this_thread::sleep_for(1ms);
    return 1;
  });
  int a = co_await first;
  QCoro::Task<int> second = db->run([](Sql&) { return 2; });
  int b = co_await second;
  co_return a + b;
}

// Whether the provider's first job waits for the close of its database.
bool providerWaitsForClose = true;

QCoro::Task<int> twoJobsOfProvider(Ref ref) {
  std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
  QCoro::Task<int> running = twoJobs(db, providerWaitsForClose);
  co_return co_await running;
}
const FutureProvider<int> twoJobsProvider{twoJobsOfProvider, "twoJobs"};

class AppRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    channels_ = std::make_shared<ChannelRegistry>();
    storage_ = testing::InMemorySecureStorage::install(*channels_);
  }
  void TearDown() override { root_.reset(); }

  QString path(const char* name = "quenvar.sqlite") const { return dir_.filePath(name); }

  // The bytes of a database file holding these settings and one device business.
  QByteArray backupOf(const AppSettings& settings, const std::string& businessName) {
    const QString file = path("backup.sqlite");
    QFile::remove(file);
    {
      auto db = std::make_shared<AppDatabase>(file.toStdString());
      runToCompletion(SettingsRepository(db).save(settings));
      runToCompletion(db->run([businessName](Sql& sql) {
        LedgerBusinesses().insert(sql, LedgerBusinessesCompanion::insert(
                                           "id-" + businessName, businessName, "AFN", DateTime()));
      }));
      db->close();
    }
    return fileBytes(file);
  }

  AppRootState& start(AppRootState::Options options = {}) {
    options.databasePath = path().toStdString();
    options.channels = channels_;
    AppStartup startup = runToCompletion(startApplication(path().toStdString()));
    root_ = std::make_unique<AppRootState>(std::move(startup), std::move(options));
    QObject::connect(root_.get(), &AppRootState::restoreStarted, [this] {
      events_.push_back("restore started, container " +
                        std::string(root_->container() ? "alive" : "gone"));
    });
    QObject::connect(root_.get(), &AppRootState::generationStarted, [this](int generation) {
      events_.push_back("generation " + std::to_string(generation) +
                        (root_->restoring() ? " restoring" : ""));
    });
    return *root_;
  }

  // What the backup screen does: read the restore routine from the container and call it.
  // The bytes go in a file of their own, which the restore takes over.
  void restoreThroughProvider(const QByteArray& bytes) {
    const std::string file = fileOf(bytes);
    RestoreDatabase restore = root_->container()->read(restoreDatabaseProvider);
    runToCompletion(restore(file));
  }
  std::string fileOf(const QByteArray& bytes) {
    const QString file = dir_.filePath("restore-" + QString::number(++files_) + ".sqlite");
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file.toStdString();
  }
  int files_ = 0;

  QTemporaryDir dir_;
  std::shared_ptr<ChannelRegistry> channels_;
  std::shared_ptr<testing::InMemorySecureStorage> storage_;
  std::unique_ptr<AppRootState> root_;
  std::vector<std::string> events_;
};

TEST_F(AppRootTest, StartUpLoadsTheStoredSettingsAndTheVersion) {
  {
    auto db = std::make_shared<AppDatabase>(path().toStdString());
    runToCompletion(SettingsRepository(db).save(
        AppSettings().withLanguage(AppLanguage::english).withSelectedBusinessId("b-1")));
    db->close();
  }
  AppRootState& root = start();
  EXPECT_EQ(root.generation(), 0);
  EXPECT_FALSE(root.restoring());
  StateContainer& c = *root.container();
  EXPECT_EQ(c.read(appVersionProvider), "1.0.1");
  EXPECT_EQ(c.read(databaseProvider), root.database());
  EXPECT_EQ(c.read(settingsProvider).language(), AppLanguage::english);
  EXPECT_EQ(c.read(settingsProvider).selectedBusinessId(), NullableText("b-1"));
}

TEST_F(AppRootTest, TwoRestoresGiveGenerationsOneAndTwoWithEveryProviderRebuilt) {
  const QByteArray alpha = backupOf(AppSettings().withLanguage(AppLanguage::english), "Alpha");
  const QByteArray beta = backupOf(AppSettings().withLanguage(AppLanguage::pashto), "Beta");
  AppRootState& root = start();
  StateContainer* first = root.container();
  auto firstDatabase = root.database();
  auto firstRepository = first->read(settingsRepositoryProvider);
  auto firstIdentity = first->read(deviceIdentityProvider);
  auto firstStore = first->read(secureStoreProvider);
  EXPECT_TRUE(businessNames(*first).empty());

  restoreThroughProvider(alpha);
  EXPECT_EQ(root.generation(), 1);
  EXPECT_FALSE(root.restoring());
  EXPECT_EQ(events_,
            (std::vector<std::string>{"restore started, container alive", "generation 1"}));
  EXPECT_TRUE(firstDatabase->isClosed());
  ASSERT_NE(root.container(), nullptr);
  StateContainer& second = *root.container();
  EXPECT_EQ(second.read(databaseProvider), root.database());
  EXPECT_NE(root.database(), firstDatabase);
  EXPECT_FALSE(root.database()->isClosed());
  EXPECT_EQ(second.read(settingsProvider).language(), AppLanguage::english);
  EXPECT_EQ(root.settings().language(), AppLanguage::english);
  EXPECT_EQ(businessNames(second), std::vector<std::string>{"Alpha"});
  auto secondRepository = second.read(settingsRepositoryProvider);
  EXPECT_NE(secondRepository, firstRepository);
  EXPECT_EQ(secondRepository->database(), root.database());
  EXPECT_NE(second.read(deviceIdentityProvider), firstIdentity);
  EXPECT_NE(second.read(secureStoreProvider), firstStore);
  EXPECT_EQ(second.read(appVersionProvider), "1.0.1");

  // A setting changed in this generation is stored in the restored file.
  runToCompletion(second.read(settingsProvider.notifier())->selectBusiness("id-Alpha"));
  auto secondDatabase = root.database();

  restoreThroughProvider(beta);
  EXPECT_EQ(root.generation(), 2);
  EXPECT_TRUE(secondDatabase->isClosed());
  StateContainer& third = *root.container();
  EXPECT_EQ(third.read(settingsProvider).language(), AppLanguage::pashto);
  EXPECT_EQ(third.read(settingsProvider).selectedBusinessId(), std::nullopt);
  EXPECT_EQ(businessNames(third), std::vector<std::string>{"Beta"});
  EXPECT_EQ(events_.back(), "generation 2");
  EXPECT_FALSE(QFile::exists(path("quenvar.sqlite.restore")));
}

TEST_F(AppRootTest, FailedReplacementReopensTheOldFileAndReachesTheCaller) {
  AppRootState& root = start();
  runToCompletion(
      root.container()->read(settingsProvider.notifier())->update([](const AppSettings& s) {
        return s.withDeviceOwnerName("Owner");
      }));
  auto before = root.database();

  EXPECT_THROW(restoreThroughProvider(QByteArray("this is not a database file")),
               DatabaseReplaceError);
  EXPECT_EQ(root.generation(), 1);
  EXPECT_FALSE(root.restoring());
  EXPECT_TRUE(before->isClosed());
  ASSERT_NE(root.container(), nullptr);
  EXPECT_NE(root.database(), before);
  // The old file is untouched, reopened and read again.
  EXPECT_EQ(root.container()->read(settingsProvider).deviceOwnerName(), NullableText("Owner"));
  EXPECT_TRUE(businessNames(*root.container()).empty());
  EXPECT_FALSE(QFile::exists(path("quenvar.sqlite.restore")));
}

QCoro::Task<std::optional<std::string>> refuseReplacement(std::string, std::string) {
  throw std::runtime_error("disk full");
  co_return std::nullopt;
}

TEST_F(AppRootTest, ReplacementFailureOfAnotherKindIsHeldUntilTheNewGeneration) {
  AppRootState::Options options;
  options.replaceDatabase = refuseReplacement;
  AppRootState& root = start(std::move(options));
  try {
    restoreThroughProvider(backupOf(AppSettings(), "Alpha"));
    FAIL() << "restored";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_EQ(root.generation(), 1);
  EXPECT_TRUE(businessNames(*root.container()).empty());
}

// Writes garbage over the file and, like a replacement without a safety copy, gives none.
QCoro::Task<std::optional<std::string>> writeGarbage(std::string path, std::string) {
  QFile file(QString::fromStdString(path));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(QByteArray(4096, 'x'));
  co_return std::nullopt;
}

TEST_F(AppRootTest, UnreadableRestoredFileStillEndsTheRestore) {
  AppRootState::Options options;
  options.replaceDatabase = writeGarbage;
  AppRootState& root = start(std::move(options));
  EXPECT_ANY_THROW(restoreThroughProvider(QByteArray("ignored")));
  EXPECT_EQ(root.generation(), 1);
  EXPECT_FALSE(root.restoring());
  ASSERT_NE(root.container(), nullptr);
  EXPECT_EQ(root.container()->read(settingsProvider), AppSettings());
  // The providers report the database's failure instead of hanging.
  EXPECT_ANY_THROW(runToCompletion(root.container()->read(localBusinessListProvider.future())));
}

TEST_F(AppRootTest, WorkStillRunningWhenTheDatabaseClosesEndsWithAnError) {
  const QByteArray bytes = backupOf(AppSettings(), "Alpha");
  providerWaitsForClose = true;
  AppRootState& root = start();
  // A task of the old generation that holds the database, and a provider that awaits it.
  QCoro::Task<int> background = twoJobs(root.container()->read(databaseProvider), true);
  root.container()->read(twoJobsProvider);

  restoreThroughProvider(bytes);
  providerWaitsForClose = false;
  EXPECT_EQ(root.generation(), 1);
  EXPECT_THROW(runToCompletion(std::move(background)), DatabaseClosedError);
  // The new generation works over the new database.
  EXPECT_EQ(runToCompletion(root.container()->read(twoJobsProvider.future())), 3);
  EXPECT_EQ(businessNames(*root.container()), std::vector<std::string>{"Alpha"});
}

TEST_F(AppRootTest, ReplaceDatabaseFileRemovesTheJournalCompanions) {
  const QByteArray bytes = backupOf(AppSettings().withLanguage(AppLanguage::english), "Alpha");
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    QFile companion(path("quenvar.sqlite") + suffix);
    ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
    companion.write("stale");
  }
  const std::string given = fileOf(bytes);
  replaceDatabaseFile(path().toStdString(), given);
  EXPECT_EQ(fileBytes(path()), bytes);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(given)));  // taken over
  for (const char* suffix : {"-wal", "-shm", "-journal", ".restore"})
    EXPECT_FALSE(QFile::exists(path("quenvar.sqlite") + suffix)) << suffix;

  // A target in a folder that does not exist fails and leaves nothing behind.
  const std::string missing = QDir(dir_.path()).filePath("no/such/quenvar.sqlite").toStdString();
  EXPECT_THROW(replaceDatabaseFile(missing, fileOf(bytes)), DatabaseReplaceError);
}

// A gate a test opens: what waits on it on the UI thread is a QFuture, on another thread a call.
struct Gate {
  std::shared_ptr<QPromise<void>> promise = [] {
    auto made = std::make_shared<QPromise<void>>();
    made->start();
    return made;
  }();
  void open() {
    if (!promise->future().isFinished()) promise->finish();
  }
};

// Where the program ends during a restore: before the replacement begins, while it runs (a quit:
// the pool's jobs run to their end), or once the new file is in place, before the new book opens
// (a kill).
enum class Stop { beforeTheReplacement, duringTheReplacement, afterTheRename };

struct Replacement {
  bool entered = false;
  bool replaced = false;
};

QCoro::Task<std::optional<std::string>> replaceStopping(Stop stop, Gate gate,
                                                        std::shared_ptr<Replacement> progress,
                                                        std::string databasePath,
                                                        std::string plainFile) {
  progress->entered = true;
  if (stop == Stop::duringTheReplacement) {
    QFuture<void> opened = gate.promise->future();
    co_await opened;
  }
  // On a worker, as the root's own replacement.
  QCoro::Task<std::optional<std::string>> replacing = runInBackground(
      [databasePath, plainFile] { return replaceDatabaseFile(databasePath, plainFile); });
  std::optional<std::string> safetyCopy = co_await replacing;
  progress->replaced = true;
  if (stop == Stop::afterTheRename) {
    QFuture<void> opened = gate.promise->future();
    co_await opened;
  }
  co_return safetyCopy;
}

// "Keep this server" holds whatever ends the program during the restore: the next start is on
// the device's server, over the old books or the backup's (which names a server of its own).
TEST_F(AppRootTest, AKeptServerSurvivesAQuitOrAKillDuringTheRestore) {
  const NullableText mine("https://mine.example");
  const struct {
    Stop stop;
    const char* what;
    std::vector<std::string> businesses;
  } cases[] = {
      {Stop::beforeTheReplacement, "quit before the replacement", {}},
      {Stop::duringTheReplacement, "quit during the replacement", {"Alpha"}},
      {Stop::afterTheRename, "killed after the rename", {"Alpha"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path() + suffix);
    {
      auto db = std::make_shared<AppDatabase>(path().toStdString());
      runToCompletion(SettingsRepository(db).save(AppSettings().withServerUrl(mine)));
      db->close();
    }
    const QByteArray backup =
        backupOf(AppSettings().withServerUrl("https://backup.example"), "Alpha");
    Gate gate;
    auto progress = std::make_shared<Replacement>();
    AppRootState::Options options;
    options.replaceDatabase = [stop = c.stop, gate, progress](std::string databasePath,
                                                              std::string plainFile) {
      return replaceStopping(stop, gate, progress, std::move(databasePath), std::move(plainFile));
    };
    AppRootState& root = start(std::move(options));
    QCoro::Task<void> restoring = root.restore(fileOf(backup), KeepServer{mine});
    switch (c.stop) {
      case Stop::beforeTheReplacement:
        root_.reset();
        break;
      case Stop::duringTheReplacement:
        ASSERT_TRUE(QTest::qWaitFor([progress] { return progress->entered; }, 30000));
        root_.reset();
        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([progress] { return progress->replaced; }, 30000));
        break;
      case Stop::afterTheRename:
        ASSERT_TRUE(QTest::qWaitFor([progress] { return progress->replaced; }, 30000));
        root_.reset();
        break;
    }
    AppStartup next = runToCompletion(startApplication(path().toStdString()));
    EXPECT_EQ(next.settings.serverUrl(), mine);
    const auto names = runToCompletion(next.database->run([](Sql& sql) {
      std::vector<std::string> out;
      for (const auto& row : sql.select("SELECT name FROM ledger_businesses")) {
        out.push_back(row.text("name"));
      }
      return out;
    }));
    EXPECT_EQ(names, c.businesses);
    next.database->close();
    // The restore, resumed, finds the root gone and touches nothing more.
    gate.open();
    EXPECT_THROW(runToCompletion(std::move(restoring)), std::runtime_error);
  }
}

// A file that cannot take the kept setting is not put in place: the old book stays.
TEST_F(AppRootTest, AFileThatCannotKeepTheServerIsNotRestored) {
  AppRootState& root = start();
  runToCompletion(
      root.container()->read(settingsProvider.notifier())->update([](const AppSettings& s) {
        return s.withDeviceOwnerName("Owner");
      }));
  const QString noSettings = path("no-settings.sqlite");
  {
    Sql sql(noSettings.toStdString());
    sql.execute("CREATE TABLE ledger_businesses (id TEXT PRIMARY KEY, name TEXT)");
    sql.execute("INSERT INTO ledger_businesses VALUES ('b', 'Stranger')");
  }
  try {
    runToCompletion(root.restore(noSettings.toStdString(), KeepServer{NullableText()}));
    FAIL() << "restored";
  } catch (const DatabaseReplaceError& e) {
    EXPECT_NE(std::string(e.what()).find("nothing was changed"), std::string::npos) << e.what();
  }
  EXPECT_EQ(root.generation(), 1);
  EXPECT_EQ(root.container()->read(settingsProvider).deviceOwnerName(), NullableText("Owner"));
  EXPECT_TRUE(businessNames(*root.container()).empty());
  EXPECT_THROW(runToCompletion(root.restore(fileOf("not a database"), KeepServer{NullableText()})),
               DatabaseReplaceError);
  EXPECT_TRUE(businessNames(*root.container()).empty());
}

// The close waits for the job the worker runs (the daily copy, say) without holding up the UI
// thread: its events run meanwhile, and the job still ends with its value. Should the close block
// the thread, a watchdog opens the job's gate after a while and the case fails instead of hanging.
TEST_F(AppRootTest, TheRestoreWaitsForTheRunningJobWhileTheEventLoopTurns) {
  const QByteArray backup = backupOf(AppSettings(), "Alpha");
  AppRootState& root = start();
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool open = false;
    bool byWatchdog = false;
  };
  auto shared = std::make_shared<Shared>();
  const auto openGate = [shared](bool watchdog) {
    std::lock_guard lock(shared->mutex);
    if (shared->open) return;
    shared->open = true;
    shared->byWatchdog = watchdog;
    shared->changed.notify_all();
  };
  QCoro::Task<int> job = root.database()->run([shared](Sql&) {
    std::unique_lock lock(shared->mutex);
    shared->started = true;
    shared->changed.notify_all();
    shared->changed.wait(lock, [&shared] { return shared->open; });
    return 7;
  });
  {
    std::unique_lock lock(shared->mutex);
    shared->changed.wait(lock, [&shared] { return shared->started; });
  }
  std::thread watchdog([shared, openGate] {
    std::unique_lock lock(shared->mutex);
    if (!shared->changed.wait_for(lock, 20s, [&shared] { return shared->open; })) {
      lock.unlock();
      openGate(true);
    }
  });

  RestoreDatabase restore = root.container()->read(restoreDatabaseProvider);
  QCoro::Task<void> restoring = restore(fileOf(backup));
  // This thread's event loop turns while the close waits: it sees the close begun (no job is
  // taken any more) while the job still runs, and opens the gate itself.
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return root_->restoring() && root_->database()->isClosed(); }, 30000));
  openGate(false);
  runToCompletion(std::move(restoring));
  watchdog.join();
  EXPECT_FALSE(shared->byWatchdog);
  EXPECT_EQ(runToCompletion(std::move(job)), 7);
  EXPECT_EQ(root.generation(), 1);
  EXPECT_EQ(businessNames(*root.container()), std::vector<std::string>{"Alpha"});
}

}  // namespace quenvar::app_root_test
