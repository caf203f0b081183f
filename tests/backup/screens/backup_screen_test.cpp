// The backup screen over a started application and a real database file: backups saved plain
// and encrypted through the save function, the password rules, the device list, and a restore of
// an encrypted backup with its password and its confirmation, which rebuilds the application on
// the restored file.
#include "backup/screens/backup_screen.h"
#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "backup/backup_crypto.h"
#include "backup/backup_service.h"
#include "backup/foreign_database.h"
#include "backup/screens/backup_platform.h"
#include "backup/screens/ui_thread_work.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "services/shared_providers.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "sync/sync_queue_repository.h"
#include "ui/forms/show_message.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>

namespace quenvar::backup_screen_test {

using namespace quenvar::testing;

QCoro::Task<std::optional<QString>> giveValue(std::optional<QString> value) { co_return value; }
QCoro::Task<void> nothing() { co_return; }

class BackupScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const AppSettings stored = AppSettings()
                                   .withLanguage(AppLanguage::english)
                                   .withServerUrl(std::string())
                                   .withDeviceOwnerName(std::string("Owner"));
    // The application's own daily copy waits for the test that asks for it: it starts neither
    // on the runner's real-time timer nor when a window becomes active, however long the start
    // takes on a loaded machine.
    StartedApp app = startApp(path("quenvar.sqlite").toStdString(), stored, QSize(900, 700));
    root_ = std::move(app.root);
    appWindow_ = std::move(app.window);
    runToCompletion(createAppLocalBusiness(*root_->container(), "AFN", 1, "Alpha Shop"));
  }
  QTimer* autoBackupTimer() {
    return appWindow_->window()->findChild<QTimer*>(QStringLiteral("autoBackup.timer"));
  }
  void TearDown() override {
    window_.reset();
    appWindow_.reset();
    root_.reset();
  }

  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  // The screen in a window of its own, with save and pick functions the test answers.
  BackupScreen* open() {
    BackupPlatform platform;
    platform.saveFile = [this](QWidget*, QString, QString name, QString source) {
      savedName_ = name;
      QFile file(source);
      savedBytes_ = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      return giveValue(saveAnswer_);
    };
    platform.pickFile = [this](QWidget*, QString, FileKind) { return giveValue(pickAnswer_); };
    platform.shareFile = [](QWidget*, QString, QString, QString) { return nothing(); };
    if (shareChannels_) platform.shareFile = BackupPlatform::system(shareChannels_).shareFile;
    // Tall enough that a daily copy joining the list never pushes a card out of view.
    window_ =
        std::make_unique<ScreenWindow>(AppLanguage::english, Brightness::light, QSize(900, 1600));
    Router& router = *qobject_cast<AppRootView*>(appWindowContent())->app()->router();
    auto* screen =
        window_->setContent(new BackupScreen(*root_->container(), router, std::move(platform)));
    pump();
    return screen;
  }
  QWidget* appWindowContent() { return appWindow_->window()->findChild<AppRootView*>(); }
  bool waitIdle(BackupScreen* screen) {
    return waitUntil([screen] { return !screen->busy(); }, std::chrono::seconds(60));
  }
  // A snack bar floats over the page and would take a tap meant for a card below it.
  void tapAfterSnack(const char* key) {
    if (SnackBar* bar = currentSnackBar(window_->window())) bar->dismiss();
    pump();
    tap(key, window_->window());
  }
  QString snack() {
    SnackBar* bar = currentSnackBar(window_->window());
    return bar ? bar->message() : QString();
  }
  // A message waits for the bar before it to leave, so it is shown a moment after the work ends.
  bool shows(const QString& message) {
    return waitUntil([&] { return snack() == message; });
  }

  QTemporaryDir dir_;
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> appWindow_;
  std::unique_ptr<ScreenWindow> window_;
  std::optional<QString> saveAnswer_ = QStringLiteral("/chosen/backup.sqlite");
  std::optional<QString> pickAnswer_;
  QString savedName_;
  QByteArray savedBytes_;
  // When set, "Send or upload" goes through the system's share on these channels.
  std::shared_ptr<ChannelRegistry> shareChannels_;
};

TEST_F(BackupScreenTest, SavesPlainAndEncryptedBackupsAndChecksThePassword) {
  BackupScreen* screen = open();
  tap("backup.save", window_->window());
  ASSERT_TRUE(waitIdle(screen));
  EXPECT_TRUE(savedName_.startsWith("Tolumbra-backup-")) << savedName_.toStdString();
  EXPECT_TRUE(savedName_.endsWith(".sqlite"));
  EXPECT_TRUE(savedBytes_.startsWith("SQLite format 3"));
  EXPECT_TRUE(shows("Backup saved: /chosen/backup.sqlite")) << snack().toStdString();

  // Too short, then different, then only in the repeat field: nothing is written.
  struct Case {
    const char* password;
    const char* repeat;
    const char* passwordError;
    const char* repeatError;
  };
  const Case cases[] = {
      {"12345", "12345", "At least 6 characters", ""},
      {"secret1", "secret2", "", "The two entries are not the same."},
      {"", "secret1", "", "The two entries are not the same."},
  };
  for (const Case& c : cases) {
    savedName_.clear();
    for (auto [key, text] :
         {std::pair{"backup.password", c.password}, std::pair{"backup.passwordRepeat", c.repeat}}) {
      auto* field = find<QLineEdit>(key, window_->window());
      field->clear();
      typeText(field, text);
    }
    tap("backup.save", window_->window());
    ASSERT_TRUE(waitIdle(screen));
    EXPECT_TRUE(savedName_.isEmpty()) << c.password;
    const auto errorOf = [this](const char* key) {
      const QString name = QString(key) + ".error";
      if (!exists(name, window_->window())) return QString();
      return textOf(find<QWidget>(name, window_->window()));
    };
    EXPECT_EQ(errorOf("backup.password"), c.passwordError);
    EXPECT_EQ(errorOf("backup.passwordRepeat"), c.repeatError);
  }

  // A cancelled dialog shows nothing; a password of six characters encrypts.
  typeText(find<QLineEdit>("backup.password", window_->window()), "secret");
  typeText(find<QLineEdit>("backup.passwordRepeat", window_->window()), "secret");
  saveAnswer_.reset();
  currentSnackBar(window_->window())->dismiss();
  pump();
  tap("backup.save", window_->window());
  ASSERT_TRUE(waitIdle(screen));
  EXPECT_TRUE(savedName_.endsWith(".quenvarbackup"));
  EXPECT_TRUE(BackupCrypto::isEncrypted(savedBytes_));
  EXPECT_EQ(BackupCrypto::decrypt(savedBytes_, "secret").left(15), QByteArray("SQLite format 3"));
  EXPECT_EQ(snack(), QString());
}

TEST_F(BackupScreenTest, RestoresAnEncryptedBackupAfterThePasswordAndTheConfirmation) {
  BackupScreen* screen = open();
  typeText(find<QLineEdit>("backup.password", window_->window()), "secret");
  typeText(find<QLineEdit>("backup.passwordRepeat", window_->window()), "secret");
  tap("backup.save", window_->window());
  ASSERT_TRUE(waitIdle(screen));
  const QByteArray backup = savedBytes_;
  QFile file(path("picked.quenvarbackup"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(backup);
  file.close();

  // Not a backup.
  QFile pdf(path("paper.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1.4 not a database");
  pdf.close();
  pickAnswer_ = path("paper.pdf");
  tapAfterSnack("backup.restoreFile");
  ASSERT_TRUE(waitIdle(screen));
  EXPECT_TRUE(shows("This is not a Tolumbra backup file.")) << snack().toStdString();

  // Cancelling the password prompt does nothing.
  pickAnswer_ = path("picked.quenvarbackup");
  tapAfterSnack("backup.restoreFile");
  ASSERT_TRUE(waitUntil([] { return exists("restore.password"); }));
  tap("restore.cancel");
  ASSERT_TRUE(waitIdle(screen));
  EXPECT_FALSE(exists("confirmAction"));

  // The wrong password is said in the dialog, which asks again: the file is not chosen again.
  tapAfterSnack("backup.restoreFile");
  ASSERT_TRUE(waitUntil([] { return exists("restore.password"); }));
  typeText(find<QLineEdit>("restore.password"), "wrong!");
  tap("restore.continue");
  ASSERT_TRUE(waitUntil([] { return exists("restore.password.error"); }, std::chrono::seconds(60)));
  EXPECT_EQ(textOf("restore.password.error"), "Wrong password, or the file was changed.");
  EXPECT_TRUE(snack().isEmpty()) << snack().toStdString();

  // The right password, the confirmation line by line, and the restore.
  typeText(find<QLineEdit>("restore.password"), "secret");
  tap("restore.continue");
  ASSERT_TRUE(waitUntil([] { return exists("confirmAction.message"); }, std::chrono::seconds(60)));
  EXPECT_EQ(textOf(find<QWidget>("confirmAction.message")).split('\n'),
            (QStringList{"Replace all data on this device with this backup?", "",
                         "Businesses: Alpha Shop", "Customers: 0 · Transactions: 0", "",
                         "The current data is saved first as a before-restore copy."}));
  EXPECT_EQ(root_->generation(), 0);
  tap("confirmAction.confirm");
  ASSERT_TRUE(waitUntil([this] { return root_->generation() == 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(QDir(path("backups")).entryList({"before-restore-*.sqlite"}).size(), 1);
}

// A backup made on a device with another server: the confirmation names both addresses, keeping
// this device's server is the default, and only the other button switches to the backup's.
TEST_F(BackupScreenTest, ABackupOfAnotherServerShowsTheAddressAndKeepsThisOneUnlessAsked) {
  BackupScreen* screen = open();
  // A backup whose book says "https://stranger.example" (as another device's would).
  runToCompletion(updateAppSettings(*root_->container(), [](const AppSettings& s) {
    return s.withServerUrl(std::string("https://stranger.example"));
  }));
  tap("backup.save", window_->window());
  ASSERT_TRUE(waitIdle(screen));
  runToCompletion(updateAppSettings(
      *root_->container(), [](const AppSettings& s) { return s.withServerUrl(std::string()); }));
  QFile file(path("stranger.sqlite"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(savedBytes_);
  file.close();
  pickAnswer_ = path("stranger.sqlite");

  const auto storedServer = [this] {
    return root_->container()->read(settingsProvider).serverUrl();
  };
  const struct {
    const char* button;
    std::optional<std::string> after;
  } cases[] = {{"backup.restore.keepServer", std::string()},
               {"backup.restore.useBackupServer", std::string("https://stranger.example")}};
  int generation = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    screen = open();
    tapAfterSnack("backup.restoreFile");
    ASSERT_TRUE(
        waitUntil([] { return exists("confirmAction.message"); }, std::chrono::seconds(60)));
    const QStringList lines = textOf(find<QWidget>("confirmAction.message")).split('\n');
    EXPECT_TRUE(lines.contains("This backup names another server."))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(
        QString::fromUtf8("Server in the backup: \u2066https://stranger.example\u2069")));
    EXPECT_TRUE(lines.contains("This device's server: none (this device only)"));
    EXPECT_EQ(textOf("backup.restore.keepServer"), "Restore, keep this server");
    tap(c.button);
    ++generation;
    ASSERT_TRUE(
        waitUntil([&] { return root_->generation() == generation; }, std::chrono::seconds(60)));
    // The restored books start afresh, and their lock hides every other window until it has read
    // its state: the next round's window would be hidden under it.
    waitForAppLock(appWindow_->window());
    EXPECT_EQ(storedServer(), c.after);
  }
}

TEST_F(BackupScreenTest, AChangeWaitingForTheServerStopsEveryRestore) {
  BackupScreen* screen = open();
  tap("backup.save", window_->window());
  ASSERT_TRUE(waitIdle(screen));
  QFile file(path("plain.sqlite"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(savedBytes_);
  file.close();
  auto db = root_->database();
  runToCompletion(db->transaction([db](Sql& sql) {
    sql.execute(
        "INSERT INTO ledger_businesses (id, name, base_currency_code, fiscal_year_start_month, "
        "mode, created_at) VALUES ('b-1', 'Cloud', 'AFN', 1, 'cloud', '2024-01-01 00:00:00Z')");
    SyncQueueRepository(*db, SystemClock::instance())
        .enqueue(sql, {"b-1", "p-1", "Customer", "customer.create"},
                 nlohmann::ordered_json::object());
  }));
  pickAnswer_ = path("plain.sqlite");
  tapAfterSnack("backup.restoreFile");
  ASSERT_TRUE(waitIdle(screen));
  EXPECT_EQ(snack(),
            "Some changes have not been sent to the server yet. Sync first, then restore.");
  EXPECT_FALSE(exists("confirmAction"));
  EXPECT_EQ(root_->generation(), 0);
}

// A backup larger than the free space (a sparse file: its size costs no disk) is refused before
// anything is copied, with what is missing in megabytes.
TEST_F(BackupScreenTest, ABackupLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsCopied) {
  BackupScreen* screen = open();
  const QString huge = path("huge.sqlite");
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("SQLite format 3") + QByteArray(85, '\0'));
    const qint64 free = QStorageInfo(dir_.path()).bytesAvailable();
    ASSERT_GT(free, 0);
    ASSERT_TRUE(file.resize(free + (qint64{2} << 30)));
  }
  pickAnswer_ = huge;
  tapAfterSnack("backup.restoreFile");
  ASSERT_TRUE(waitIdle(screen));
  EXPECT_TRUE(waitUntil([this] {
    return snack().startsWith(
        "There is not enough free space on this device to restore this backup. Free \u2066");
  })) << snack().toStdString();
  EXPECT_TRUE(snack().endsWith("\u2069 MB and try again.")) << snack().toStdString();
  EXPECT_TRUE(QDir(scratchFolder()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(root_->generation(), 0);
}

TEST_F(BackupScreenTest, TheDailyCopyFiveSecondsAfterTheStartJoinsTheList) {
  open();
  ASSERT_TRUE(waitUntil([this] { return exists("backup.devices.empty", window_->window()); }));
  autoBackupTimer()->start();
  advanceTimers(std::chrono::seconds(5));
  ASSERT_TRUE(waitUntil([this] { return exists("backup.device.0", window_->window()); },
                        std::chrono::seconds(30)));
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  EXPECT_TRUE(QFile::exists(path("backups/auto-" + today + ".sqlite")));
  EXPECT_EQ(find<QWidget>("backup.device.0.icon", window_->window())->property("kind"), "backup");
}

TEST_F(BackupScreenTest, ListsTheBackupsOfThisDevice) {
  QDir().mkpath(path("backups"));
  QFile a(path("backups/auto-2025-03-04.sqlite"));
  ASSERT_TRUE(a.open(QIODevice::WriteOnly));
  a.write(QByteArray(2049, 'a'));
  a.close();
  QFile b(path("backups/before-restore-2025-03-05-090703.sqlite"));
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  b.write(QByteArray(10, 'b'));
  b.close();
  open();
  ASSERT_TRUE(waitUntil([this] { return exists("backup.device.1", window_->window()); }));
  // (The automatic backup of the running application may add today's copy.)
  QStringList sizes;
  QStringList kinds;
  for (int i = 0; exists(QString("backup.device.%1").arg(i), window_->window()); ++i) {
    sizes << textOf(find<QWidget>(QString("backup.device.%1.size").arg(i), window_->window()));
    kinds << find<QWidget>(QString("backup.device.%1.icon").arg(i), window_->window())
                 ->property("kind")
                 .toString();
  }
  EXPECT_TRUE(sizes.contains("3 KB")) << sizes.join(",").toStdString();
  EXPECT_TRUE(sizes.contains("1 KB"));
  EXPECT_EQ(kinds.count("history"), 1);
}

TEST_F(BackupScreenTest, TheSystemShareWritesTheCopyIntoTheProgramsOwnShareFolder) {
  auto registry = std::make_shared<ChannelRegistry>();
  std::vector<nlohmann::ordered_json> shared;
  registry->registerChannel(channels::kShare,
                            [&](const std::string& method, const nlohmann::ordered_json& args) {
                              EXPECT_EQ(method, "shareFiles");
                              shared.push_back(args);
                              return nlohmann::ordered_json{{"status", "success"}};
                            });
  const BackupPlatform platform = BackupPlatform::system(registry);
  const QByteArray bytes("the whole of the books");
  QFile source(QDir(dir_.path()).filePath("books.sqlite"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write(bytes);
  source.close();
  runToCompletion(platform.shareFile(nullptr, source.fileName(), "quenvar backup/../2025.sqlite",
                                     "application/octet-stream"));

  ASSERT_EQ(shared.size(), 1u);
  const auto& file = shared.front()["files"].at(0);
  const QString filePath = QString::fromStdString(file["path"].get<std::string>());
  const QString folder = QDir(QString::fromStdString(AppDatabase::applicationSupportFolder()))
                             .filePath(QStringLiteral("share"));
  // Not under the common temporary folder, and the name cannot leave the share folder.
  EXPECT_EQ(QFileInfo(filePath).absolutePath(), QDir(folder).absolutePath());
  EXPECT_EQ(file["name"], "quenvar-backup-..-2025.sqlite");
  EXPECT_EQ(file["mimeType"], "application/octet-stream");
  QFile copy(filePath);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), bytes);
  EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// A book of 512 MiB shared and then restored from the shared file: the copies, the inspection and
// the share's writes run on workers, so the UI thread reads and writes next to nothing of the
// file (on the UI thread they moved the whole file through it and stopped the event loop for
// seconds), its event loop serves events while the work runs, and the busy bar is shown
// meanwhile. How long the loop may wait is the benchmark's (bench/backup_restore.cpp).
TEST_F(BackupScreenTest, ALargeBookIsSharedAndRestoredWhileTheEventLoopRuns) {
  constexpr std::int64_t kBook = std::int64_t{512} << 20;
  constexpr std::int64_t kUiThreadBytes = kBook / 8;
  runToCompletion(root_->database()->run([](Sql& sql) {
    sql.execute("CREATE TABLE test_filler(b BLOB)");
    sql.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 512) "
        "INSERT INTO test_filler SELECT zeroblob(1048576) FROM n");
  }));
  shareChannels_ = std::make_shared<ChannelRegistry>();
  QString shared;
  shareChannels_->registerChannel(
      channels::kShare, [&shared](const std::string&, const nlohmann::ordered_json& args) {
        shared = QString::fromStdString(args["files"].at(0)["path"].get<std::string>());
        return nlohmann::ordered_json{{"status", "success"}};
      });
  BackupScreen* screen = open();
  const auto busyBarShown = [this] {
    return waitUntil([this] {
      auto* bar = window_->window()->findChild<QProgressBar*>(QStringLiteral("backup.progress"));
      return bar && bar->isVisible();
    });
  };
  const auto busy = [screen] { return screen->busy(); };

  {
    UiThreadWork work(busy);
    ASSERT_TRUE(work.measured()) << "the kernel keeps no count of a thread's reads and writes";
    tap("backup.share", window_->window());
    EXPECT_TRUE(busyBarShown());
    ASSERT_TRUE(waitIdle(screen));
    std::cout << "[ UI thread ] while sharing: " << work.bytes() << " bytes read and written, "
              << work.servedWhileBusy() << " ticks served\n";
    EXPECT_LT(work.bytes(), kUiThreadBytes);
    EXPECT_GT(work.servedWhileBusy(), 0);
  }
  ASSERT_FALSE(shared.isEmpty()) << snack().toStdString();
  EXPECT_GT(QFileInfo(shared).size(), kBook);

  {
    pickAnswer_ = shared;
    UiThreadWork work(busy);
    tapAfterSnack("backup.restoreFile");
    EXPECT_TRUE(busyBarShown());
    ASSERT_TRUE(
        waitUntil([] { return exists("confirmAction.message"); }, std::chrono::seconds(120)))
        << snack().toStdString();
    std::cout << "[ UI thread ] while restoring: " << work.bytes() << " bytes read and written, "
              << work.servedWhileBusy() << " ticks served\n";
    EXPECT_LT(work.bytes(), kUiThreadBytes);
    EXPECT_GT(work.servedWhileBusy(), 0);
  }
  tap("confirmAction.cancel");
  EXPECT_EQ(root_->generation(), 0);
  QFile::remove(shared);
}

}  // namespace quenvar::backup_screen_test
