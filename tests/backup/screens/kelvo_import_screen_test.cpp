// The Kelvo import screen over a started application with a device-mode business: the preview,
// the mobile numbers it asks for, a refused file that keeps the preview, and two imports of the
// same file that give the same counts.
#include "backup/screens/kelvo_import_screen.h"
#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "backup/screens/ui_thread_work.h"
#include "platform/async.h"
#include "platform/sql.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "ui/navigation/page_frame.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <iostream>

namespace quenvar::kelvo_screen_test {

using namespace quenvar::testing;

QCoro::Task<std::optional<QString>> giveValue(std::optional<QString> value) { co_return value; }

class KelvoImportScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const AppSettings stored = AppSettings()
                                   .withLanguage(AppLanguage::english)
                                   .withServerUrl(std::string())
                                   .withDeviceOwnerName(std::string("Owner"));
    StartedApp app = startApp(path("quenvar.sqlite").toStdString(), stored, QSize(900, 700));
    root_ = std::move(app.root);
    appWindow_ = std::move(app.window);
    const std::string id =
        runToCompletion(createAppLocalBusiness(*root_->container(), "AFN", 1, "Alpha Shop"));
    runToCompletion(updateAppSettings(*root_->container(), [id](const AppSettings& s) {
      return s.withSelectedBusinessId(id);
    }));
    pump();
    {
      Sql sql(path("kelvo.db").toStdString());
      sql.executeScript(
          "CREATE TABLE Customer(customer_id INTEGER, name TEXT, phone TEXT, currency TEXT);"
          "CREATE TABLE Transactions(transaction_id INTEGER, customer_id INTEGER, type TEXT, "
          "amount, created TEXT, currency TEXT, details TEXT);"
          "INSERT INTO Customer VALUES (1, 'Ahmad', '0700123456', NULL), (2, 'Karim', '12', "
          "'Dollar');"
          "INSERT INTO Transactions VALUES (1, 1, 'debit', 100, '1402-05-07', NULL, 'rice'),"
          " (2, 2, 'credit', 40, '2024-01-01', NULL, NULL), (3, 9, 'debit', 1, '2024-01-01', "
          "NULL, NULL);");
    }
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some notes");
  }
  void TearDown() override {
    window_.reset();
    appWindow_.reset();
    root_.reset();
  }

  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  KelvoImportScreen* open() {
    BackupPlatform platform;
    platform.pickFile = [this](QWidget*, QString, FileKind) { return giveValue(pick_); };
    window_ = std::make_unique<ScreenWindow>(AppLanguage::english, Brightness::light,
                                             QSize(900, 1000));
    Router& router =
        *appWindow_->window()->findChild<AppRootView*>()->app()->router();
    auto* screen = window_->setContent(
        new KelvoImportScreen(*root_->container(), router, std::move(platform)));
    pump();
    return screen;
  }
  QWidget* scope() const { return window_->window(); }

  QTemporaryDir dir_;
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> appWindow_;
  std::unique_ptr<ScreenWindow> window_;
  std::optional<QString> pick_;
};

TEST_F(KelvoImportScreenTest, PreviewsAsksForMobilesAndImportsOnce) {
  KelvoImportScreen* screen = open();
  EXPECT_EQ(textOf(find<QWidget>("kelvo.pick", scope())), "Choose Kelvo file");
  pick_ = path("kelvo.db");
  tap("kelvo.pick", scope());
  // The file is read after the chooser answers: the preview is the sign that it was.
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && exists("kelvo.preview", scope()); }));
  const QStringList shown = textsIn(find<QWidget>("kelvo.preview", scope()));
  EXPECT_TRUE(shown.contains(QString::fromUtf8("\u2068kelvo.db\u2069")));
  EXPECT_TRUE(shown.contains("Customers: 2"));
  EXPECT_TRUE(shown.contains("1 rows cannot be imported:"));
  EXPECT_TRUE(
      shown.contains(QString::fromUtf8("\u2068Transactions\u2069 #3: its customer is missing")));
  EXPECT_EQ(find<StatusChip>("kelvo.chip.0", scope())->label(), "Afghani: 3");
  EXPECT_EQ(find<StatusChip>("kelvo.chip.1", scope())->label(), "Dollar: 1");
  EXPECT_TRUE(exists("kelvo.severalCurrencies", scope()));

  // Karim's phone "12" is not a mobile number: a field prefilled with it, and Import disabled.
  EXPECT_FALSE(exists("kelvo.mobile.1", scope()));
  auto* mobile = find<QLineEdit>("kelvo.mobile.2", scope());
  ASSERT_NE(mobile, nullptr);
  EXPECT_EQ(mobile->text(), "12");
  EXPECT_EQ(textOf(find<QWidget>("kelvo.mobile.2.error", scope())), "Enter a valid mobile number");
  EXPECT_FALSE(find<QPushButton>("kelvo.import", scope())->isEnabled());
  typeText(mobile, "0700111222");
  EXPECT_TRUE(find<QPushButton>("kelvo.import", scope())->isEnabled());

  // A text file is refused and the preview stays.
  pick_ = path("notes.txt");
  tap("kelvo.pick", scope());
  ASSERT_TRUE(waitUntil([&] {
    return !screen->busy() && exists("kelvo.error", scope()) &&
           !textOf(find<QWidget>("kelvo.error", scope())).isEmpty();
  }));
  EXPECT_EQ(textOf(find<QWidget>("kelvo.error", scope())), "This is not a Kelvo backup file.");
  EXPECT_TRUE(exists("kelvo.preview", scope()));

  // Import into the open business, twice: the same counts.
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {
      pick_ = path("kelvo.db");
      tap("kelvo.pick", scope());
      ASSERT_TRUE(
          waitUntil([&] { return !screen->busy() && exists("kelvo.mobile.2", scope()); }));
      typeText(find<QLineEdit>("kelvo.mobile.2", scope()), "0700111222");
    }
    tap("kelvo.import", scope());
    ASSERT_TRUE(waitUntil([] { return exists("confirmAction.message"); }));
    EXPECT_EQ(textOf(find<QWidget>("confirmAction.message")),
              "Import this Kelvo file into «Alpha Shop»?");
    tap("confirmAction.confirm");
    ASSERT_TRUE(waitUntil([this] { return exists("kelvo.done", scope()); },
                          std::chrono::seconds(60)));
    EXPECT_EQ(textOf(find<QWidget>("kelvo.doneLine", scope())),
              "2 customers, 1 debts, 1 payments, 0 income and 0 expense entries.");
    EXPECT_FALSE(exists("kelvo.preview", scope()));
  }
}

// A Kelvo book of 512 MiB (its rows and a table of blobs it never reads): the copy, the check of
// every page and the reading run on a worker, so the UI thread reads next to nothing of the file
// (on the UI thread the pick moved all of it through that thread and stopped the event loop for
// about a second), its event loop serves events meanwhile, and the busy bar is shown.
TEST_F(KelvoImportScreenTest, ALargeFileIsReadWhileTheEventLoopRuns) {
  {
    Sql sql(path("kelvo.db").toStdString());
    sql.execute("CREATE TABLE filler(b BLOB)");
    sql.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 512) "
        "INSERT INTO filler SELECT zeroblob(1048576) FROM n");
  }
  KelvoImportScreen* screen = open();
  pick_ = path("kelvo.db");
  {
    UiThreadWork work([screen] { return screen->busy(); });
    ASSERT_TRUE(work.measured()) << "the kernel keeps no count of a thread's reads and writes";
    tap("kelvo.pick", scope());
    EXPECT_TRUE(waitUntil([this] {
      auto* bar = scope()->findChild<QProgressBar*>(QStringLiteral("kelvo.bar"));
      return bar && bar->isVisible();
    }));
    ASSERT_TRUE(waitUntil([screen] { return !screen->busy(); }, std::chrono::seconds(120)));
    std::cout << "[ UI thread ] while a 512 MiB Kelvo file is read: " << work.bytes()
              << " bytes read and written, " << work.servedWhileBusy() << " ticks served\n";
    EXPECT_LT(work.bytes(), std::int64_t{64} << 20);
    EXPECT_GT(work.servedWhileBusy(), 0);
  }
  ASSERT_TRUE(exists("kelvo.preview", scope()));
  EXPECT_TRUE(textsIn(find<QWidget>("kelvo.preview", scope())).contains("Customers: 2"));
}

}  // namespace quenvar::kelvo_screen_test
