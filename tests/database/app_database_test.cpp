#include "database/app_database.h"

#include "database/derived_tables.h"
#include "old_schemas.h"
#include "platform/async.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

using namespace quenvar;
using quenvar::testing::columnOrder;
using quenvar::testing::createFileOfVersion;
using quenvar::testing::normalisedSchema;

namespace {

const std::vector<std::string> kAllTables = {
    "local_businesses",     "currencies",         "sync_queue",          "sync_metadata",
    "local_settings",       "ledger_businesses",  "ledger_accounts",     "ledger_parties",
    "ledger_cash_accounts", "ledger_categories",  "ledger_transactions", "ledger_lines",
    "ledger_payments",      "ledger_allocations", "ledger_rates",        "ledger_sequences",
    "ledger_fiscal_years",  "ledger_items",       "ledger_invoices",     "ledger_invoice_lines",
};

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Runs one job on the database and waits for it.
template <typename F>
auto runJob(AppDatabase& db, F job) {
  return runToCompletion(db.run(std::move(job)));
}

void expectHealthy(Sql& sql) {
  EXPECT_EQ(sql.selectSingle("PRAGMA integrity_check").text("integrity_check"), "ok");
  EXPECT_TRUE(sql.select("PRAGMA foreign_key_check").empty());
}

class AppDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string file(const char* name = "quenvar.sqlite") const {
    return dir_.filePath(name).toStdString();
  }
  // The business "b1" ("Shop", AFN) that the parties of a test belong to.
  static void addShop(AppDatabase& db) {
    runJob(db, [&db](Sql& sql) {
      db.ledgerBusinesses().insert(
          sql, LedgerBusinessesCompanion::insert("b1", "Shop", "AFN", DateTime()));
    });
  }
  // The schema of a new file made by the database itself.
  std::string freshSchema() {
    AppDatabase db(file("fresh.sqlite"));
    return runJob(db, [](Sql& sql) { return normalisedSchema(sql); });
  }

  QTemporaryDir dir_;
};

TEST_F(AppDatabaseTest, CreateStatementsFollowTheDeclarations) {
  EXPECT_EQ(LocalBusinesses::tableSpec().createStatement(),
            "CREATE TABLE IF NOT EXISTS \"local_businesses\" (\"id\" TEXT NOT NULL, \"user_id\" "
            "TEXT NOT NULL, \"name\" TEXT NOT NULL, \"base_currency_code\" TEXT NOT NULL, "
            "\"role_name\" TEXT NOT NULL, \"permissions_json\" TEXT NOT NULL, \"cached_at\" TEXT "
            "NOT NULL, PRIMARY KEY (\"id\", \"user_id\"));");
  EXPECT_EQ(LedgerPayments::tableSpec().createStatement(),
            "CREATE TABLE IF NOT EXISTS \"ledger_payments\" (\"id\" TEXT NOT NULL, "
            "\"business_id\" TEXT NOT NULL, \"transaction_id\" TEXT NOT NULL UNIQUE REFERENCES "
            "ledger_transactions (id), \"party_id\" TEXT NOT NULL, \"amount_minor\" INTEGER NOT "
            "NULL, PRIMARY KEY (\"id\"));");
  EXPECT_EQ(LedgerBusinesses::tableSpec().columns[4].definition(),
            "\"mode\" TEXT NOT NULL DEFAULT 'local'");
  EXPECT_EQ(LedgerAccounts::tableSpec().columns[8].definition(),
            "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1))");
  std::string lines = LedgerLines::tableSpec().createStatement();
  EXPECT_NE(lines.find("PRIMARY KEY (\"id\"), UNIQUE (\"transaction_id\", \"line_number\"), "
                       "CHECK (debit_minor >= 0 AND credit_minor >= 0 AND foreign_debit_minor >= "
                       "0 AND foreign_credit_minor >= 0), CHECK ((debit_minor = 0 AND "
                       "foreign_debit_minor = 0) OR (credit_minor = 0 AND foreign_credit_minor = "
                       "0)));"),
            std::string::npos);
  EXPECT_EQ(LedgerTransactions::tableSpec().addColumnStatement("sale_kind"),
            "ALTER TABLE \"ledger_transactions\" ADD COLUMN \"sale_kind\" TEXT NULL;");
  ASSERT_EQ(allTableSpecs().size(), kAllTables.size());
  for (std::size_t i = 0; i < kAllTables.size(); ++i) {
    EXPECT_EQ(allTableSpecs()[i]->sqlName, kAllTables[i]);
  }
}

TEST_F(AppDatabaseTest, TheDefaultFileIsCreatedInTheApplicationSupportFolderOnFirstUse) {
  // The test runner points XDG_DATA_HOME at a private folder.
  std::string folder = AppDatabase::applicationSupportFolder();
  EXPECT_EQ(QString::fromStdString(folder),
            QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("com.quenvarapp/QUENVAR"));
  QDir(QString::fromStdString(folder)).removeRecursively();

  auto db = AppDatabase::open();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(AppDatabase::defaultPath())));  // lazy
  auto tables = runJob(*db, [](Sql& sql) {
    std::vector<std::string> names;
    for (const auto& row :
         sql.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                    "(SELECT name FROM sqlite_master WHERE name LIKE 'ledger\\_%\\_search%' "
                    "ESCAPE '\\' OR name IN ('ledger_derived_state', 'ledger_account_balances', "
                    "'ledger_party_balances', 'ledger_transaction_days', "
                    "'ledger_party_entries', 'ledger_open_charges', 'ledger_party_days', "
                    "'ledger_account_entries', 'ledger_account_days')) ORDER BY rowid")) {
      names.push_back(row.text("name"));
    }
    return names;
  });
  EXPECT_EQ(tables, kAllTables);  // created in schema entity order, before the derived tables
  EXPECT_TRUE(QFile::exists(QString::fromStdString(AppDatabase::defaultPath())));
  EXPECT_EQ(runJob(*db, [](Sql& sql) { return sql.userVersion(); }), 6);
  auto pragmas = runJob(*db, [](Sql& sql) {
    return sql.selectSingle("PRAGMA journal_mode").text("journal_mode") + " " +
           sql.selectSingle("PRAGMA synchronous").text("synchronous") + " " +
           sql.selectSingle("PRAGMA foreign_keys").text("foreign_keys");
  });
  EXPECT_EQ(pragmas, "wal 2 1");  // write-ahead log, synchronous FULL, foreign keys on
  db->close();
  QDir(QString::fromStdString(folder)).removeRecursively();
}

TEST_F(AppDatabaseTest, TheApplicationSupportFolderFallsBackToHome) {
  QByteArray saved = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", "relative/ignored");
  std::string folder = AppDatabase::applicationSupportFolder();
  qputenv("XDG_DATA_HOME", saved);
  EXPECT_EQ(QString::fromStdString(folder),
            QDir(qEnvironmentVariable("HOME")).filePath(".local/share/com.quenvarapp/QUENVAR"));
}

TEST_F(AppDatabaseTest, EveryOlderVersionUpgradesToTheSchemaOfANewFile) {
  const std::string fresh = freshSchema();
  for (int version = 1; version <= 5; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::string path = file(("v" + std::to_string(version) + ".sqlite").c_str());
    {
      Sql old(path);
      createFileOfVersion(old, version);
    }
    AppDatabase db(path);
    auto schema = runJob(db, [](Sql& sql) { return normalisedSchema(sql); });
    EXPECT_EQ(schema, fresh);
    runJob(db, [version](Sql& sql) {
      EXPECT_EQ(sql.userVersion(), 6);
      expectHealthy(sql);
      // Rows of the older file are all still there.
      EXPECT_EQ(sql.selectSingle("SELECT name FROM local_businesses").text("name"), "Old shop");
      EXPECT_EQ(sql.selectSingle("SELECT value FROM local_settings").text("value"), "fa-AF");
      if (version >= 2) {
        auto party = sql.selectSingle("SELECT * FROM ledger_parties");
        EXPECT_EQ(party.optionalText("linked_party_id"), std::nullopt);
        auto sale = sql.selectSingle("SELECT * FROM ledger_transactions");
        EXPECT_EQ(sale.optionalText("sale_kind"), std::nullopt);
        EXPECT_EQ(sale.integer("amount_minor"), 500000);
      }
    });
    // A file that had the ledger before sale_kind existed has it last; a new file has it in
    // its declared place. Readers take columns by name, so both read alike.
    auto order = runJob(db, [](Sql& sql) { return columnOrder(sql, "ledger_transactions"); });
    if (version == 2 || version == 3) {
      EXPECT_EQ(order.substr(order.size() - 10), ",sale_kind");
    } else {
      EXPECT_NE(order.find("sale_kind,client_request_id,created_at"), std::string::npos);
    }
    if (version >= 2) {
      auto sale = runJob(
          db, [&db](Sql& sql) { return db.ledgerTransactions().selectSingle(sql, Where::all()); });
      EXPECT_EQ(sale.id, "t1");
      EXPECT_EQ(sale.saleKind, std::nullopt);
      EXPECT_EQ(sale.clientRequestId, "t1");
      EXPECT_EQ(sale.createdAt, DateTime::fromSqlText("2024-01-02T10:00:00.000Z"));
    }
  }
}

TEST_F(AppDatabaseTest, AnInterruptedUpgradeLeavesTheFileAsItWasAndRunsAgainNextTime) {
  std::string path = file("v3.sqlite");
  {
    Sql old(path);
    createFileOfVersion(old, 3);
  }
  const std::string before = [&] {
    Sql old(path);
    return normalisedSchema(old);
  }();
  {
    AppDatabase::Options options;
    options.path = path;
    options.onConnectionOpened = [](Sql& sql) {
      // Fails the second ALTER TABLE, after the first one has run.
      sql.setStatementHook([](std::string_view text) {
        if (text.find("ADD COLUMN \"linked_party_id\"") != std::string_view::npos) {
          throw SqlError(SQLITE_IOERR, "power lost");
        }
      });
    };
    AppDatabase db(options);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        runJob(db, [](Sql& sql) { return sql.userVersion(); });
        FAIL() << "the upgrade should have failed";
      } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "power lost");  // the same error for every later job
      }
    }
  }
  {
    Sql old(path);
    EXPECT_EQ(old.userVersion(), 3);
    EXPECT_EQ(normalisedSchema(old), before);  // no sale_kind, no item tables
  }
  AppDatabase db(path);
  EXPECT_EQ(runJob(db, [](Sql& sql) { return sql.userVersion(); }), 6);
  EXPECT_EQ(runJob(db, [](Sql& sql) { return normalisedSchema(sql); }), freshSchema());
}

TEST_F(AppDatabaseTest, AFileLeftHalfUpgradedByAnEarlierReleaseStillUpgrades) {
  // An earlier release ran the steps without a transaction: this file got sale_kind but kept
  // version 3 when it was interrupted.
  std::string path = file("half.sqlite");
  {
    Sql old(path);
    createFileOfVersion(old, 3);
    old.execute("ALTER TABLE ledger_transactions ADD COLUMN sale_kind TEXT NULL");
  }
  AppDatabase db(path);
  EXPECT_EQ(runJob(db, [](Sql& sql) { return sql.userVersion(); }), 6);
  EXPECT_EQ(runJob(db, [](Sql& sql) { return normalisedSchema(sql); }), freshSchema());
}

TEST_F(AppDatabaseTest, AFileOfALaterVersionIsRefusedAndLeftUntouched) {
  std::string path = file("later.sqlite");
  {
    Sql later(path);
    later.executeScript("CREATE TABLE future (x TEXT); INSERT INTO future VALUES ('kept');");
    later.execute("PRAGMA user_version = 7");
  }
  QByteArray before = fileBytes(QString::fromStdString(path));
  ASSERT_FALSE(before.isEmpty());
  {
    AppDatabase db(path);
    try {
      runJob(db, [](Sql& sql) { return sql.userVersion(); });
      FAIL() << "a later version must be refused";
    } catch (const SchemaVersionError& e) {
      EXPECT_EQ(e.foundVersion(), 7);
      EXPECT_NE(std::string(e.what()).find("later version"), std::string::npos);
    }
  }
  EXPECT_EQ(fileBytes(QString::fromStdString(path)), before);
}

TEST_F(AppDatabaseTest, AFileThatIsNotADatabaseFailsEveryJobAndStaysAsItWas) {
  QString path = dir_.filePath("garbage.sqlite");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  AppDatabase db(path.toStdString());
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      runJob(db, [](Sql& sql) { return sql.userVersion(); });
      FAIL() << "a file that is not a database must be refused";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.primaryCode(), SQLITE_NOTADB);
    }
  }
  EXPECT_EQ(fileBytes(path), QByteArray(4096, 'x'));
}

TEST_F(AppDatabaseTest, AnInMemoryDatabaseServesTests) {
  AppDatabase db(":memory:");
  EXPECT_EQ(runJob(db, [](Sql& sql) { return sql.userVersion(); }), 6);
}

TEST_F(AppDatabaseTest, ForeignKeysAreEnforcedAfterOpening) {
  AppDatabase db(file());
  runJob(db, [&db](Sql& sql) {
    db.ledgerBusinesses().insert(
        sql, LedgerBusinessesCompanion::insert("b1", "Shop", "AFN", DateTime()));
    db.ledgerAccounts().insert(
        sql, LedgerAccountsCompanion::insert("a1", "b1", "1100", "Cash", "Asset"));
  });
  EXPECT_THROW(runJob(db, [](Sql& sql) { sql.execute("DELETE FROM ledger_businesses"); }),
               SqlError);
  EXPECT_EQ(runJob(db, [&db](Sql& sql) { return db.ledgerBusinesses().count(sql); }), 1);
}

QCoro::Task<void> backup(AppDatabase* db, std::string path) {
  auto task = db->backupTo(path);
  co_await task;
}

TEST_F(AppDatabaseTest, BackupWritesACopyAndRefusesToOverwriteAFile) {
  AppDatabase db(file());
  runJob(db, [&db](Sql& sql) {
    db.localSettings().insert(sql, LocalSettingsCompanion::insert("ui.theme", "dark"));
  });

  QString occupied = dir_.filePath("occupied.sqlite");
  {
    QFile f(occupied);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("something else");
  }
  EXPECT_THROW(runToCompletion(backup(&db, occupied.toStdString())), SqlError);
  EXPECT_EQ(fileBytes(occupied), QByteArray("something else"));

  std::string copy = file("copy.sqlite");
  runToCompletion(backup(&db, copy));
  Sql copied(copy, Sql::OpenMode::readOnly);
  EXPECT_EQ(copied.userVersion(), 6);
  EXPECT_EQ(
      copied.selectSingle("SELECT value FROM local_settings WHERE key = 'ui.theme'").text("value"),
      "dark");
  // The database goes on working after the backup.
  EXPECT_EQ(runJob(db, [&db](Sql& sql) { return db.localSettings().count(sql); }), 1);
}

TEST_F(AppDatabaseTest, TheBookItsLogAndItsCopiesAreCreatedForTheUserAlone) {
  const auto modeOf = [](const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 07777);
  };
  {
    // Even when the user's mask would let everyone read.
    struct OpenMask {
      mode_t saved = ::umask(0);
      ~OpenMask() { ::umask(saved); }
    } mask;
    AppDatabase db(file());
    runJob(db, [&db](Sql& sql) {
      db.localSettings().insert(sql, LocalSettingsCompanion::insert("ui.theme", "dark"));
    });
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(modeOf(file() + suffix), 0600) << suffix;
    }
    runToCompletion(db.backupTo(file("copy.sqlite")));
    EXPECT_EQ(modeOf(file("copy.sqlite")), 0600);
  }
}

// Builds before books were private made them under the user's mask: 0644 in a 0755 folder, with
// daily copies of 0644. Opening such a book makes it, its log and index, the copies and both
// folders the user's alone; a copy of another user is left as it is.
TEST_F(AppDatabaseTest, ABookThatAnEarlierBuildMadeReadableBecomesTheUsersAloneOnOpen) {
  const auto modeOf = [](const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 07777);
  };
  const QString folder = dir_.filePath("support");
  const QString book = folder + "/quenvar.sqlite";
  const QString backups = folder + "/backups";
  const QString theirs = backups + "/theirs.sqlite";
  {
    struct EarlierMask {
      mode_t saved = ::umask(022);
      ~EarlierMask() { ::umask(saved); }
    } mask;
    ASSERT_TRUE(QDir().mkpath(backups));
    {
      Sql sql(book.toStdString(), Sql::OpenMode::readWriteCreate);
      sql.execute("CREATE TABLE t(x)");
    }
    for (const QString& path :
         {book + "-wal", book + "-shm", backups + "/2025-01-02.sqlite", theirs}) {
      QFile copy(path);
      ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    }
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    }
  }
  ASSERT_EQ(modeOf(book), 0644);
  ASSERT_EQ(modeOf(folder), 0755);

  AppDatabase db(book.toStdString());
  runJob(db, [](Sql& sql) { return sql.userVersion(); });
  EXPECT_EQ(modeOf(folder), 0700);
  EXPECT_EQ(modeOf(backups), 0700);
  for (const QString& path : {book, backups + "/2025-01-02.sqlite"}) {
    EXPECT_EQ(modeOf(path), 0600) << path.toStdString();
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    // Open in write-ahead-log mode: the log and index are there, and private.
    const int mode = modeOf(book + suffix);
    if (mode != -1) {
      EXPECT_EQ(mode, 0600) << suffix;
    }
  }
  if (::geteuid() == 0) {  // another user's: left, and logged
    EXPECT_EQ(modeOf(theirs), 0644);
  }
}

TEST_F(AppDatabaseTest, AClosedDatabaseFailsNewJobsWithAClearError) {
  AppDatabase db(file());
  runJob(db, [](Sql&) {});
  db.close();
  EXPECT_TRUE(db.isClosed());
  try {
    runJob(db, [](Sql& sql) { return sql.userVersion(); });
    FAIL() << "expected DatabaseClosedError";
  } catch (const DatabaseClosedError& e) {
    EXPECT_STREQ(e.what(), "The database is closed");
  }
}

// The write-ahead log's index (the "-shm" file): how many frames the log holds, and how many of
// them have been copied back into the database file.
std::pair<std::uint32_t, std::uint32_t> logFramesAndCopied(const std::string& database) {
  const QByteArray index = fileBytes(QString::fromStdString(database + "-shm"));
  if (index.size() < 100) return {0, 0};
  std::uint32_t frames = 0;
  std::uint32_t copied = 0;
  std::memcpy(&frames, index.constData() + 16, sizeof frames);  // the header's mxFrame
  std::memcpy(&copied, index.constData() + 96, sizeof copied);  // the checkpoint's nBackfill
  return {frames, copied};
}

TEST_F(AppDatabaseTest, AfterWritesStopTheWorkerMergesTheSearchIndexesAndFoldsTheLogBack) {
  AppDatabase db(file());
  std::atomic<int> done{0};
  QObject::connect(&db.worker(), &SqlWorker::idleWorkDone, [&done] { ++done; });
  runJob(db, [&db](Sql& sql) {
    db.ledgerBusinesses().insert(
        sql, LedgerBusinessesCompanion::insert("b1", "Shop", "AFN", DateTime()));
    // Forty commits: forty segments in the search index, and their pages in the log.
    for (int i = 0; i < 40; ++i) {
      sql.transaction([&sql, i] {
        sql.execute(
            "INSERT INTO ledger_transactions (id, business_id, type, status, number, date, "
            "description, currency_code, exchange_rate, amount_minor, created_at) VALUES "
            "(?, 'b1', 'Sale', 'Posted', ?, '2025-03-01', 'Cement bags', 'AFN', '1', 100, "
            "'2025-03-01T09:00:00.000Z')",
            {"t" + std::to_string(i), "INV-" + std::to_string(i)});
      });
    }
  });
  QDeadlineTimer deadline(10000);
  while (done.load() == 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_GE(done.load(), 1) << "the idle work did not end";
  // The log was copied into the file whole and started afresh (it restarts only then) with
  // the upkeep's one page, so that the next commit need not sync a new log's header.
  const auto [frames, copied] = logFramesAndCopied(file());
  EXPECT_EQ(frames, 1u);
  EXPECT_EQ(copied, 0u);
  // Nothing is left to merge, and the search finds every row.
  EXPECT_FALSE(runJob(db, [](Sql& sql) { return mergeSearchIndexes(sql); }));
  EXPECT_EQ(runJob(db,
                   [](Sql& sql) {
                     return sql
                         .selectSingle(
                             "SELECT COUNT(*) AS n FROM ledger_transactions_search "
                             "WHERE ledger_transactions_search MATCH 'ement'")
                         .integer("n");
                   }),
            40);
}

// How other parts use the database: a watched list, and a write in one transaction.
struct PartyList {
  std::vector<std::vector<std::string>> seen;
};

QCoro::Task<void> addCustomer(AppDatabase* db, std::string id, std::string name) {
  auto task = db->transaction([db, id, name](Sql& sql) {
    DateTime now = DateTime::utcFromParts(2025, 3, 1, 9, 0, 0);
    auto party =
        LedgerPartiesCompanion::insert(id, "b1", "Customer", "CUS-" + id, name, "AFN", now, now);
    party.phone = "+93700000000";
    db->ledgerParties().insert(sql, party);
  });
  co_await task;
}

// A group of writes (an import's) that the program's end finds open: what its jobs wrote, and what
// another writer's jobs wrote into it meanwhile, was reported written and stays.
TEST_F(AppDatabaseTest, AWriteGroupStillOpenAtCloseKeepsWhatItsFinishedJobsWrote) {
  for (const bool awaited : {false, true}) {
    SCOPED_TRACE(awaited ? "closeAsync" : "close");
    const std::string path = file(awaited ? "awaited.sqlite" : "closed.sqlite");
    {
      AppDatabase db(path);
      runJob(db, [&db](Sql& sql) {
        db.ledgerBusinesses().insert(
            sql, LedgerBusinessesCompanion::insert("b1", "Shop", "AFN", DateTime()));
      });
      runToCompletion(db.beginWriteGroup());
      runToCompletion(addCustomer(&db, "c1", "Ahmad"));
      // A job of the group that fails takes only its own writes back.
      EXPECT_THROW(runToCompletion(db.transaction([&db](Sql& sql) {
                     DateTime now = DateTime::utcFromParts(2025, 3, 1, 9, 0, 0);
                     db.ledgerParties().insert(
                         sql, LedgerPartiesCompanion::insert("c2", "b1", "Customer", "CUS-c2",
                                                             "Zahra", "AFN", now, now));
                     throw std::runtime_error("refused");
                   })),
                   std::runtime_error);
      runToCompletion(addCustomer(&db, "c3", "Karim"));
      if (awaited) {
        runToCompletion(db.closeAsync());
      } else {
        db.close();
      }
    }
    AppDatabase again(path);
    const auto names = runJob(again, [&again](Sql& sql) {
      std::vector<std::string> out;
      for (const auto& p : again.ledgerParties().select(sql, Where::all(), "name ASC")) {
        out.push_back(p.name);
      }
      return out;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Ahmad", "Karim"}));
  }
}

// While a group is open, its own writes (asked for inside a WriteGroupScope) reach the file at its
// end; a write from anywhere else in the program is committed at once, with the group's so far.
TEST_F(AppDatabaseTest, AWriteFromOutsideAnOpenGroupIsCommittedAtOnce) {
  AppDatabase db(file());
  addShop(db);
  // What another connection to the file reads: only what was committed.
  const auto committed = [this] {
    Sql reader(file());
    std::vector<std::string> names;
    for (const SqlRow& row : reader.select("SELECT name FROM ledger_parties ORDER BY name")) {
      names.push_back(row.text("name"));
    }
    return names;
  };
  const auto ofTheGroup = [&db](std::string id, std::string name) {
    const WriteGroupScope scope;
    return addCustomer(&db, std::move(id), std::move(name));
  };
  using Names = std::vector<std::string>;

  runToCompletion(db.beginWriteGroup());
  runToCompletion(ofTheGroup("c1", "Ahmad"));
  EXPECT_EQ(committed(), Names{});
  runJob(db, [](Sql& sql) { return sql.userVersion(); });  // a read commits nothing
  EXPECT_EQ(committed(), Names{});
  runToCompletion(addCustomer(&db, "c2", "Zahra"));
  EXPECT_EQ(committed(), (Names{"Ahmad", "Zahra"}));
  runToCompletion(ofTheGroup("c3", "Karim"));
  EXPECT_EQ(committed(), (Names{"Ahmad", "Zahra"}));
  runToCompletion(db.endWriteGroup());
  EXPECT_EQ(committed(), (Names{"Ahmad", "Karim", "Zahra"}));
}

// Two groups open at once (two imports): the end of the first commits its writes, though the
// other goes on; the other's end commits the rest.
TEST_F(AppDatabaseTest, TheFirstOfTwoOpenGroupsToEndHasItsWritesCommitted) {
  AppDatabase db(file());
  addShop(db);
  const auto committed = [this] {
    Sql reader(file());
    return reader.selectSingle("SELECT COUNT(*) AS n FROM ledger_parties").integer("n");
  };
  const auto ofTheGroups = [&db](std::string id, std::string name) {
    const WriteGroupScope scope;
    return addCustomer(&db, std::move(id), std::move(name));
  };
  runToCompletion(db.beginWriteGroup());
  runToCompletion(ofTheGroups("c1", "Ahmad"));
  runToCompletion(db.beginWriteGroup());
  runToCompletion(ofTheGroups("c2", "Zahra"));
  EXPECT_EQ(committed(), 0);
  runToCompletion(db.endWriteGroup());
  EXPECT_EQ(committed(), 2);
  runToCompletion(ofTheGroups("c3", "Karim"));
  EXPECT_EQ(committed(), 2);
  EXPECT_TRUE(runJob(db, [](Sql& sql) { return sql.inTransaction(); }));
  runToCompletion(db.endWriteGroup());
  EXPECT_EQ(committed(), 3);
  EXPECT_FALSE(runJob(db, [](Sql& sql) { return sql.inTransaction(); }));
}

// A write from elsewhere whose foreign key is left dangling, its check deferred to the commit (a
// sync's page that the server sent wrong), fails alone, as its own commit would have: the group's
// writes before it stay, and the group goes on (its commit would have failed, and rolled back the
// group's rows with it). A commit of the group that fails for the group's own writes (here one of
// its jobs leaves such a key) fails the write from elsewhere that asked for it, and the group's end
// says its writes before it were lost; its later writes go on in a new transaction.
TEST_F(AppDatabaseTest, AWriteFromElsewhereThatLeavesAForeignKeyDanglingFailsAlone) {
  AppDatabase db(file());
  addShop(db);
  const auto dangling = [&db](const char* id, const char* name) {
    return [&db, id, name](Sql& sql) {
      sql.deferForeignKeys();
      const DateTime now = DateTime::utcFromParts(2025, 3, 1, 9, 0, 0);
      db.ledgerParties().insert(
          sql, LedgerPartiesCompanion::insert(id, "missing", "Customer", std::string("CUS-") + id,
                                              name, "AFN", now, now));
    };
  };
  const auto names = [&db] {
    return runJob(db, [&db](Sql& sql) {
      std::vector<std::string> out;
      for (const auto& p : db.ledgerParties().select(sql, Where::all(), "name ASC")) {
        out.push_back(p.name);
      }
      return out;
    });
  };

  runToCompletion(db.beginWriteGroup());
  {
    const WriteGroupScope scope;
    runToCompletion(addCustomer(&db, "c1", "Ahmad"));
  }
  EXPECT_THROW(runToCompletion(db.transaction(dangling("c2", "Zahra"))), SqlError);
  {
    const WriteGroupScope scope;
    runToCompletion(addCustomer(&db, "c3", "Karim"));
  }
  runToCompletion(db.endWriteGroup());
  EXPECT_EQ(names(), (std::vector<std::string>{"Ahmad", "Karim"}));

  runToCompletion(db.beginWriteGroup());
  {
    const WriteGroupScope scope;
    runToCompletion(addCustomer(&db, "c4", "Nasir"));
    runToCompletion(db.transaction(dangling("c5", "Wali")));
  }
  EXPECT_THROW(runToCompletion(addCustomer(&db, "c6", "Zarghuna")), SqlError);
  {
    const WriteGroupScope scope;
    runToCompletion(addCustomer(&db, "c7", "Hamid"));
  }
  EXPECT_THROW(runToCompletion(db.endWriteGroup()), SqlError);
  EXPECT_EQ(names(), (std::vector<std::string>{"Ahmad", "Hamid", "Karim"}));
  EXPECT_FALSE(runJob(db, [](Sql& sql) { return sql.inTransaction(); }));
}

// A copy of the books asked for while an import's group is open (the daily copy, "Back up now") is
// made, with what the group wrote so far; the group goes on after it.
TEST_F(AppDatabaseTest, ABackupDuringAnOpenWriteGroupIsMadeAndTheGroupGoesOn) {
  AppDatabase db(file());
  addShop(db);
  const auto partiesIn = [](const std::string& path) {
    Sql reader(path, Sql::OpenMode::readOnly);
    return reader.selectSingle("SELECT COUNT(*) AS n FROM ledger_parties").integer("n");
  };
  runToCompletion(db.beginWriteGroup());
  {
    const WriteGroupScope scope;
    runToCompletion(addCustomer(&db, "c1", "Ahmad"));
  }
  const std::string copy = file("copy.sqlite");
  runToCompletion(backup(&db, copy));
  EXPECT_EQ(partiesIn(copy), 1);
  {
    const WriteGroupScope scope;
    runToCompletion(addCustomer(&db, "c2", "Zahra"));
  }
  EXPECT_TRUE(runJob(db, [](Sql& sql) { return sql.inTransaction(); }));
  runToCompletion(db.endWriteGroup());
  EXPECT_FALSE(runJob(db, [](Sql& sql) { return sql.inTransaction(); }));
  EXPECT_EQ(partiesIn(file()), 2);
}

TEST_F(AppDatabaseTest, AWatchedQueryFollowsCommittedWrites) {
  AppDatabase db(file());
  addShop(db);
  PartyList list;
  const LedgerParties* parties = &db.ledgerParties();
  auto watch = db.watch(
      {std::string(LedgerParties::kTableName)},
      [parties](Sql& sql) {
        std::vector<std::string> names;
        for (const auto& p :
             parties->select(sql, parties->equals({{"business_id", "b1"}}), "name ASC")) {
          names.push_back(p.name);
        }
        return names;
      },
      [&list](const std::vector<std::string>& names) { list.seen.push_back(names); });
  runToCompletion(addCustomer(&db, "c2", "Zahra"));
  runToCompletion(addCustomer(&db, "c1", "Ahmad"));
  // Let the last re-run arrive.
  runJob(db, [](Sql&) {});
  QCoreApplication::processEvents();
  ASSERT_FALSE(list.seen.empty());
  EXPECT_EQ(list.seen.front(), std::vector<std::string>{});
  EXPECT_EQ(list.seen.back(), (std::vector<std::string>{"Ahmad", "Zahra"}));
}

}  // namespace
