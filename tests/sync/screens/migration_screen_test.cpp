// The migration screen in the started application: a signed-in owner moves a device-mode
// business to the loopback server, which plays the migration and sync endpoints; a move that
// fails says why, whether the server, the book's file, the disk or a stored value stopped it.
#include "accounts/account_providers.h"
#include "administration/screens/admin_screen_fixture.h"
#include "books/migration_uploader.h"
#include "support/fake_migration_server.h"
#include "support/fake_sync_server.h"
#include "support/screens/server_app.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

// Every text the status line showed, read as each new line joins the card: the card is drawn
// again for every report of the move, so each report leaves one line behind.
class StatusLines : public QObject {
 public:
  StatusLines() { qApp->installEventFilter(this); }
  ~StatusLines() override { qApp->removeEventFilter(this); }
  QStringList seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      auto* label = qobject_cast<QLabel*>(static_cast<QChildEvent*>(event)->child());
      if (label && label->objectName() == "migration.status") seen << label->text();
    }
    return QObject::eventFilter(watched, event);
  }
};

class MigrationScreenTest : public AdminScreenTest {
 protected:
  // Opens the screen on a new device-mode business; gives its id.
  std::string open() {
    const std::string id = startWithDeviceBusiness(AppLanguage::english, "AFN");
    goTo("/settings/migration");
    EXPECT_TRUE(waitFor("migration.start"));
    return id;
  }
  QPushButton* startButton() { return find<QPushButton>("migration.start", page()); }
  // The mode stored for the business, read through the application's own database.
  std::string modeOf(const std::string& id) {
    std::shared_ptr<AppDatabase> db = root_->database();
    return runToCompletion(db->run([id](Sql& sql) {
      return sql.selectSingle("SELECT mode FROM ledger_businesses WHERE id = ?", {id}).text("mode");
    }));
  }

  // Runs the move of `id`, which is to fail, and gives the sentence it ended with; the business
  // stays on the device and the move can be started again.
  QString failureSaid(const std::string& id) {
    tap("migration.confirm", page());
    tap(startButton());
    if (!waitFor("migration.error")) return QStringLiteral("<nothing said>");
    EXPECT_TRUE(waitUntil([&] { return startButton() != nullptr && startButton()->isEnabled(); }));
    EXPECT_EQ(modeOf(id), "local");
    return textOf("migration.error", page());
  }
  // A statement on the application's own connection.
  void onTheBook(std::string statement, SqlArgs args = {}) {
    runToCompletion(
        root_->database()->run([statement, args](Sql& sql) { sql.execute(statement, args); }));
  }

  FakeMigrationServer migration_{server_};
  FakeSyncServer sync_{server_};
};

constexpr const char* kGeneric = "An unexpected error occurred. Please try again.";

Json differences(int count) {
  Json list = Json::array();
  for (int i = 1; i <= count; ++i) {
    list.push_back(Json{{"item", "balance " + std::to_string(i)}, {"expected", "10"}, {"actual", i}});
  }
  return list;
}

TEST_F(MigrationScreenTest, ShowsProgressThenTheFirstFiveDifferencesThenCompletesTheMove) {
  const std::string id = open();
  EXPECT_EQ(modeOf(id), "local");
  EXPECT_FALSE(startButton()->isEnabled()) << "locked until the box is ticked";
  tap("migration.confirm", page());
  ASSERT_TRUE(startButton()->isEnabled());

  migration_.setVerdict(Json{{"verified", false}, {"differences", differences(8)}});
  migration_.holdPreview();  // the move waits at its first request until the test follows it
  StatusLines lines;
  QStringList& statuses = lines.seen;
  tap(startButton());
  ASSERT_TRUE(waitFor("migration.status"));
  EXPECT_FALSE(startButton()->isEnabled()) << "locked while running";
  EXPECT_FALSE(find<QCheckBox>("migration.confirm", page())->isEnabled()) << "locked while running";
  migration_.releasePreview();
  ASSERT_TRUE(waitFor("migration.difference.0"));

  ASSERT_FALSE(statuses.isEmpty());
  EXPECT_EQ(statuses.front(), "Preparing\u2026");
  EXPECT_TRUE(statuses.contains(QRegularExpression("^Uploading 0 of [1-9][0-9]* records\u2026$")))
      << statuses.join(" | ").toStdString();
  EXPECT_TRUE(statuses.contains("Verifying counts and balances\u2026"));

  for (int i = 0; i < 5; ++i) {
    auto* line = find<QLabel>(QString("migration.difference.%1").arg(i), page());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QString("balance %1: 10 / %1").arg(i + 1));
    EXPECT_EQ(line->layoutDirection(), Qt::LeftToRight);
  }
  EXPECT_TRUE(findAllByKey("migration.difference.5", page()).isEmpty()) << "only five are shown";
  EXPECT_EQ(textOf(startButton()), "Continue the move");
  EXPECT_EQ(modeOf(id), "local");

  // The first run's start made the business on the server: its list names it from now on (the
  // reload after a completed move reads it, and the business stays selected).
  accounts_.setBusinesses({FakeAccountsServer::business(id, "Home Shop", "AFN")});
  migration_.setVerdict(Json{{"verified", true}});
  tap(startButton());
  ASSERT_TRUE(waitFor("migration.completed"));
  EXPECT_TRUE(findAllByKey("migration.confirm", page()).isEmpty());
  EXPECT_TRUE(findAllByKey("migration.start", page()).isEmpty());
  EXPECT_EQ(modeOf(id), "cloud");
  EXPECT_TRUE(waitUntil([&] { return !sync_.feedRequests().empty(); }))
      << "the first sync run of the moved business starts by itself";
  tap("migration.done", page());
  EXPECT_EQ(router().currentLocation(), "/dashboard");
}

TEST_F(MigrationScreenTest, LeavingAndOpeningTheScreenAgainJoinsTheRunningMove) {
  const std::string id = open();
  migration_.holdPreview();
  tap("migration.confirm", page());
  tap(startButton());
  ASSERT_TRUE(waitUntil([&] { return migration_.previews() == 1; }));

  goTo("/settings");
  goTo("/settings/migration");
  ASSERT_TRUE(waitFor("migration.start"));
  EXPECT_FALSE(startButton()->isEnabled()) << "the move is still going";
  EXPECT_EQ(textOf("migration.status", page()), "Preparing\u2026");

  // Once the move has started the server lists the business (the reload after the move reads it).
  accounts_.setBusinesses({FakeAccountsServer::business(id, "Home Shop", "AFN")});
  migration_.releasePreview();
  ASSERT_TRUE(waitFor("migration.completed"));
  EXPECT_EQ(migration_.previews(), 1) << "one move, not two";
  EXPECT_EQ(modeOf(id), "cloud");
  // The list reload after the move ends in the moved business's first sync run; the test ends
  // after it, not while the reload still waits for its answer.
  EXPECT_TRUE(waitUntil([&] { return !sync_.feedRequests().empty(); }));
  pump();
}

TEST_F(MigrationScreenTest, AServerThatFailsIsSaid) {
  const std::string id = open();
  server_.reply("POST", "/api/v1/migration/preview", Reply::error(404, "business_not_found"));
  EXPECT_EQ(failureSaid(id), "Business not found.");
}

TEST_F(MigrationScreenTest, ABookThatCannotBeReadIsSaid) {
  const std::string id = open();
  onTheBook("ALTER TABLE ledger_items RENAME TO ledger_items_away");
  EXPECT_EQ(failureSaid(id), kGeneric);
}

TEST_F(MigrationScreenTest, AFullDiskIsSaid) {
  const std::string id = open();
  // The switch to the server's books is the move's one write; the disk is full when it comes.
  onTheBook("CREATE TABLE filler (b BLOB)");
  onTheBook(
      "CREATE TRIGGER fill AFTER UPDATE OF mode ON ledger_businesses "
      "BEGIN INSERT INTO filler VALUES (zeroblob(1000000)); END");
  runToCompletion(root_->database()->run([](Sql& sql) {
    const std::int64_t pages =
        sql.selectSingle("SELECT page_count AS n FROM pragma_page_count()").integer("n");
    sql.execute("PRAGMA max_page_count = " + std::to_string(pages));
  }));
  EXPECT_EQ(failureSaid(id), kGeneric);
}

TEST_F(MigrationScreenTest, AStoredValueTheReaderRefusesIsSaid) {
  const std::string id = open();
  onTheBook("UPDATE ledger_businesses SET created_at = 'yesterday' WHERE id = ?", {id});
  EXPECT_EQ(failureSaid(id), kGeneric);
}

TEST_F(MigrationScreenTest, AServerBusinessOnlySaysThatItAlreadyUsesTheCentralDatabase) {
  start("Owner", {"business.read"});
  goTo("/settings/migration");
  ASSERT_TRUE(waitFor("migration.alreadyCloud"));
  EXPECT_EQ(textOf("migration.alreadyCloud", page()),
            "This business already uses the central database.");
}

TEST(MigrationSignedOutTest, ASignedOutOwnerIsLedToAServerOrToSignIn) {
  const struct {
    bool withServer;
    const char* shown;
    const char* hidden;
    const char* tapped;
    const char* location;
  } cases[] = {
      {false, "migration.server", "migration.signIn", "migration.server", "/server"},
      {true, "migration.register", "migration.server", "migration.signIn", "/login"},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    TestServer server;
    ServerApp app = startServerApp(dir.filePath("quenvar.sqlite").toStdString(),
                                   AppSettings()
                                       .withDeviceOwnerName(std::string("Owner"))
                                       .withServerUrl(c.withServer ? server.url() : std::string()),
                                   {1000, 760});
    StateContainer& container = *app.root->container();
    const std::string id =
        runToCompletion(createAppLocalBusiness(container, "AFN", 1, "Home Shop"));
    runToCompletion(updateAppSettings(
        container, [id](const AppSettings& s) { return s.withSelectedBusinessId(id); }));
    Router& router = *app.view->app()->router();
    router.go("/settings/migration");
    pump();
    QWidget* page = router.currentPage();
    EXPECT_EQ(findAllByKey(c.shown, page).size(), 1) << c.shown;
    EXPECT_TRUE(findAllByKey(c.hidden, page).isEmpty()) << c.hidden;
    EXPECT_TRUE(findAllByKey("migration.start", page).isEmpty()) << "nobody to move it for";
    tap(c.tapped, page);
    EXPECT_EQ(router.currentLocation().toStdString(), c.location);
    app.window.reset();
    app.root.reset();
  }
}

}  // namespace
}  // namespace quenvar
