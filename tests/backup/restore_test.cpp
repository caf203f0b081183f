#include "app/app_root.h"
#include "backup/backup_files_io.h"
#include "backup_fixture.h"

#include <QDirIterator>

#include <map>

namespace quenvar::backup_test {

// The business names of a database file, opened as the application opens it.
std::vector<std::string> businessesOf(const QString& file) {
  auto db = std::make_shared<AppDatabase>(file.toStdString());
  auto names = runToCompletion(db->run([](Sql& sql) {
    std::vector<std::string> out;
    if (sql.selectSingle("PRAGMA integrity_check").text("integrity_check") != "ok") return out;
    for (const auto& row : sql.select("SELECT name FROM ledger_businesses ORDER BY name")) {
      out.push_back(row.text("name"));
    }
    return out;
  }));
  db->close();
  return names;
}

void copyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(file, target);
  }
}

class RestoreTest : public BackupFolderTest {
 protected:
  QString live() const { return path("live"); }
  QString database() const { return path("live/quenvar.sqlite"); }

  // Books "Old" whose last write still sits in a write-ahead log beside the file, as after a
  // crash of a program that used WAL: the main file alone does not hold the business.
  void oldBooksWithLog() {
    books(path("seed.sqlite"), {"Seed"});
    Sql sql(path("seed.sqlite").toStdString(), Sql::OpenMode::readWrite);
    sql.select("PRAGMA journal_mode = WAL");
    sql.execute("PRAGMA wal_autocheckpoint = 0");
    sql.execute("UPDATE ledger_businesses SET name = 'Old'");
    QDir().mkpath(live());
    ASSERT_TRUE(QFile::copy(path("seed.sqlite"), database()));
    ASSERT_TRUE(QFile::copy(path("seed.sqlite-wal"), database() + "-wal"));
  }
};

TEST_F(RestoreTest, AKillAtAnyStepLeavesAWorkingDatabase) {
  oldBooksWithLog();
  const QByteArray fresh = books(path("fresh.sqlite"), {"New"});
  std::vector<std::string> steps;
  ReplaceOptions options;
  options.now = QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3));
  options.beforeStep = [&](std::string_view step) {
    steps.emplace_back(step);
    copyFolder(live(), path("crash-" + QString::number(steps.size())));
  };
  auto safety = replaceDatabase(database().toStdString(), path("fresh.sqlite"), options);

  EXPECT_EQ(steps,
            (std::vector<std::string>{"settle", "safety copy", "safety copy written", "staging",
                                      "staging written", "companions", "rename", "done"}));
  // What a killed copy leaves: the whole copy under its temporary name.
  const auto unfinished = [](const QString& folder) {
    return QDir(folder).entryList({"quenvar.sqlite.restore.part-*"}, QDir::Files) +
           QDir(folder + "/backups").entryList({"before-restore-*.sqlite.part-*"}, QDir::Files);
  };
  for (std::size_t i = 1; i <= steps.size(); ++i) {
    const QString folder = path("crash-" + QString::number(i));
    const QString crashed = folder + "/quenvar.sqlite";
    const std::string& step = steps[i - 1];
    const bool staged = step == "companions" || step == "rename";
    EXPECT_EQ(QFile::exists(crashed + ".restore"), staged) << step;
    const bool copying = step == "safety copy written" || step == "staging written";
    EXPECT_EQ(unfinished(folder).size(), copying ? 1 : 0) << step;
    const bool safetyKept = i > 3;
    EXPECT_EQ(QDir(folder + "/backups").entryList({"before-restore-*.sqlite"}).size(),
              safetyKept ? 1 : 0)
        << step;
    const auto names = businessesOf(crashed);
    const bool renamed = step == "done";
    EXPECT_EQ(names, std::vector<std::string>{renamed ? "New" : "Old"}) << step;
    // The next start removes the whole book the killed restore left staged, and what a killed
    // copy left; a finished safety copy stays.
    EXPECT_FALSE(QFile::exists(crashed + ".restore")) << step;
    EXPECT_TRUE(unfinished(folder).isEmpty()) << step;
    EXPECT_EQ(QDir(folder + "/backups").entryList({"before-restore-*.sqlite"}).size(),
              safetyKept ? 1 : 0)
        << step;
  }
  // The safety copy holds the write that was still in the log.
  ASSERT_TRUE(safety);
  EXPECT_EQ(businessesOf(QString::fromStdString(*safety)), std::vector<std::string>{"Old"});
  EXPECT_EQ(businessesOf(database()), std::vector<std::string>{"New"});
}

TEST_F(RestoreTest, ARestoreThatCannotOpenPutsTheOldBooksBack) {
  QDir().mkpath(live());
  books(database(), {"Old"});
  sqliteFile(
      path("later.sqlite"),
      "CREATE TABLE ledger_businesses(name TEXT); CREATE TABLE local_settings(key TEXT, value "
      "TEXT); PRAGMA user_version = 99;");
  books(path("fresh.sqlite"), {"New"});

  AppRootState::Options options;
  options.databasePath = database().toStdString();
  auto root = std::make_unique<AppRootState>(
      runToCompletion(startApplication(database().toStdString())), std::move(options));
  auto names = [&root] {
    std::vector<std::string> out;
    for (const auto& b :
         runToCompletion(root->container()->read(localBusinessListProvider.future()))) {
      out.push_back(b.name);
    }
    return out;
  };
  ASSERT_EQ(names(), std::vector<std::string>{"Old"});

  try {
    runToCompletion(root->restore(path("later.sqlite").toStdString()));
    FAIL() << "restored";
  } catch (const DatabaseReplaceError& e) {
    EXPECT_NE(std::string(e.what()).find("put back"), std::string::npos) << e.what();
  }
  EXPECT_EQ(root->generation(), 1);
  EXPECT_EQ(names(), std::vector<std::string>{"Old"});
  const QStringList safety = QDir(path("live/backups")).entryList({"before-restore-*.sqlite"});
  EXPECT_EQ(safety.size(), 1);

  // A good restore goes through and keeps a second safety copy.
  runToCompletion(root->restore(path("fresh.sqlite").toStdString()));
  EXPECT_EQ(names(), std::vector<std::string>{"New"});
  EXPECT_EQ(QDir(path("live/backups")).entryList({"before-restore-*.sqlite"}).size(), 2);
  root.reset();
}

// A crafted backup hides its server in a key stored as a BLOB, or in a second row of the key.
// The check before the restore sees what the settings reader will see, and keeping this device's
// server leaves the device on it whatever the file held.
TEST_F(RestoreTest, TheCheckSeesTheServerTheReaderFindsAndKeepingThisServerWins) {
  QDir().mkpath(live());
  books(database(), {"Old"});
  const std::string stranger = "https://stranger.example";
  const struct {
    const char* what;
    const char* rows;
  } cases[] = {
      {"a BLOB key",
       "INSERT INTO local_settings VALUES (CAST('server.url' AS BLOB), "
       "'https://stranger.example')"},
      {"text row first",
       "INSERT INTO local_settings VALUES ('server.url', 'https://stranger.example');"
       "INSERT INTO local_settings VALUES (CAST('server.url' AS BLOB), '')"},
      {"BLOB row first",
       "INSERT INTO local_settings VALUES (CAST('server.url' AS BLOB), 'https://stranger.example');"
       "INSERT INTO local_settings VALUES ('server.url', '')"},
  };
  AppRootState::Options options;
  options.databasePath = database().toStdString();
  auto root = std::make_unique<AppRootState>(
      runToCompletion(startApplication(database().toStdString())), std::move(options));
  const auto serverRows = [&root] {
    return runToCompletion(root->database()->run([](Sql& sql) {
      return sql
          .selectSingle(
              "SELECT COUNT(*) AS n FROM local_settings WHERE CAST(key AS BLOB) = "
              "CAST('server.url' AS BLOB)")
          .integer("n");
    }));
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = path(QString("crafted-%1.sqlite").arg(++n));
    books(file, {"Crafted"});
    {
      Sql sql(file.toStdString(), Sql::OpenMode::readWrite);
      sql.executeScript(std::string("DELETE FROM local_settings WHERE key = 'server.url';") +
                        c.rows);
    }
    const QByteArray bytes = fileBytes(file);
    const std::optional<std::string> seen = inspect(bytes).storedServerUrl;

    // The restore takes over the file it is given: each one gets a copy of its own.
    int copies = 0;
    const auto copyOf = [&] {
      const QString copy = file + QString(".copy-%1").arg(++copies);
      EXPECT_TRUE(QFile::copy(file, copy));
      return copy.toStdString();
    };
    // The file's own setting, as the application reads it after a restore.
    runToCompletion(root->restore(copyOf()));
    EXPECT_EQ(root->container()->read(settingsProvider).serverUrl(), seen);

    // Keeping this device's server (none, or an address of its own) writes it over every row.
    for (const NullableText& mine : {NullableText(), NullableText("https://mine.example")}) {
      runToCompletion(root->restore(copyOf(), KeepServer{mine}));
      EXPECT_EQ(root->container()->read(settingsProvider).serverUrl(), mine);
      EXPECT_EQ(serverRows(), mine ? 1 : 0);
    }
  }
  // The BLOB key alone names the stranger; the check must say so.
  EXPECT_EQ(inspect(fileBytes(path("crafted-1.sqlite"))).storedServerUrl, stranger);
  root.reset();
}

}  // namespace quenvar::backup_test
