#include "platform/sql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <stdexcept>
#include <string>
#include <vector>

using namespace quenvar;

namespace {

class SqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    sql_ = std::make_unique<Sql>(path());
    sql_->executeScript(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, note TEXT);"
        "CREATE TABLE u (id INTEGER PRIMARY KEY, t_id INTEGER REFERENCES t (id));");
    sql_->execute("PRAGMA foreign_keys = ON");
    sql_->takeCommittedChanges();
  }
  std::string path() const { return dir_.filePath("test.sqlite").toStdString(); }
  std::int64_t count(const char* table) {
    return sql_->selectSingle(std::string("SELECT COUNT(*) AS n FROM ") + table).integer("n");
  }

  QTemporaryDir dir_;
  std::unique_ptr<Sql> sql_;
};

TEST_F(SqlTest, BindsValuesAndReadsColumnsByName) {
  sql_->execute("INSERT INTO t (id, name, note) VALUES (?, ?, ?)", {7, "Ali's shop", nullptr});
  auto row = sql_->selectSingle("SELECT note, name, id, 2.75 AS r, '42' AS s FROM t");
  EXPECT_EQ(row.integer("id"), 7);
  EXPECT_EQ(row.text("name"), "Ali's shop");
  EXPECT_EQ(row.optionalText("note"), std::nullopt);
  EXPECT_EQ(row.integer("r"), 2);   // a stored real is truncated
  EXPECT_EQ(row.integer("s"), 42);  // stored text is parsed
  EXPECT_EQ(row.text("id"), "7");
  EXPECT_TRUE(row.boolean("id"));
  EXPECT_THROW(row.text("note"), RowReadError);     // NULL where a value is needed
  EXPECT_THROW(row.at("missing"), RowReadError);    // no such column
  EXPECT_THROW(row.integer("name"), RowReadError);  // text that is not a number
}

TEST_F(SqlTest, RowsReadInPlaceGiveTheSameValuesAndRefuseWhatTheyCannotView) {
  sql_->execute("INSERT INTO t (id, name, note) VALUES (?, ?, ?)", {7, "Ali's shop", nullptr});
  sql_->execute("INSERT INTO t (id, name, note) VALUES (?, ?, ?)", {8, "Bazaar", "paid"});
  std::vector<std::string> seen;
  sql_->forEachInPlace(
      "SELECT note, name, id, 2.75 AS r, '42' AS s FROM t ORDER BY id", {},
      [&](const SqlCursor& row) {
        seen.push_back(std::string(row.text("name")) + "|" +
                       std::string(row.optionalText("note").value_or("-")) + "|" +
                       std::to_string(row.integer("id")));
        EXPECT_EQ(row.integer("r"), 2);   // a stored real is truncated, as SqlRow reads it
        EXPECT_EQ(row.integer("s"), 42);  // stored text is parsed
        EXPECT_THROW(row.text("id"), RowReadError);       // a number is not viewed as text
        EXPECT_THROW(row.text("missing"), RowReadError);  // no such column
        EXPECT_THROW(row.integer("name"), RowReadError);  // text that is not a number
        if (!row.optionalText("note")) {
          EXPECT_EQ(row.optionalInteger("note"), std::nullopt);
          EXPECT_THROW(row.text("note"), RowReadError);  // NULL where a value is needed
        }
      });
  EXPECT_EQ(seen, (std::vector<std::string>{"Ali's shop|-|7", "Bazaar|paid|8"}));
}

TEST_F(SqlTest, RowsRewrittenCountUpdatesAndDeletionsOfEachTableButNotInserts) {
  ASSERT_TRUE(Sql::tracksRowChanges());
  sql_->execute("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  EXPECT_EQ(sql_->rowsRewritten("t"), 0u);
  sql_->execute("UPDATE t SET note = 'x' WHERE id <= 2");
  EXPECT_EQ(sql_->rowsRewritten("t"), 2u);
  sql_->execute("INSERT OR REPLACE INTO t (id, name) VALUES (3, 'c2')");  // deletes row 3 first
  EXPECT_EQ(sql_->rowsRewritten("t"), 3u);
  sql_->execute("DELETE FROM t");  // no WHERE: each row still counts
  EXPECT_EQ(sql_->rowsRewritten("t"), 6u);
  EXPECT_EQ(sql_->rowsRewritten("u"), 0u);
}

TEST_F(SqlTest, AttachmentsLiveWithTheConnection) {
  struct Counter {
    int value = 0;
  };
  sql_->attachment<Counter>().value = 5;
  EXPECT_EQ(sql_->attachment<Counter>().value, 5);
  Sql other(path());
  EXPECT_EQ(other.attachment<Counter>().value, 0);
}

TEST_F(SqlTest, ValuesAreBoundNeverSpliced) {
  const std::string hostile = "x'); DROP TABLE t; --";
  sql_->execute("INSERT INTO t (name) VALUES (?)", {hostile});
  EXPECT_EQ(sql_->selectSingle("SELECT name FROM t").text("name"), hostile);
  EXPECT_EQ(count("t"), 1);
}

TEST_F(SqlTest, ErrorsCarrySqliteCodeAndStatement) {
  sql_->execute("INSERT INTO t (name) VALUES ('a')");
  try {
    sql_->execute("INSERT INTO t (name) VALUES (?)", {"a"});
    FAIL() << "expected a unique-constraint failure";
  } catch (const SqlError& e) {
    EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(e.primaryCode(), SQLITE_CONSTRAINT);
    EXPECT_EQ(e.statement(), "INSERT INTO t (name) VALUES (?)");
    EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed: t.name"), std::string::npos);
  }
  EXPECT_THROW(sql_->execute("INSERT INTO t (name) VALUES (?)"), SqlError);  // missing argument
  EXPECT_THROW(sql_->execute("SELECT 1; SELECT 2"), SqlError);  // one statement at a time
  EXPECT_THROW(sql_->execute("SELEC 1"), SqlError);
  EXPECT_THROW(sql_->selectSingle("SELECT * FROM t WHERE name = 'none'"), SqlError);
}

TEST_F(SqlTest, OpeningAMissingFileReadOnlyFails) {
  EXPECT_THROW(Sql(dir_.filePath("none.sqlite").toStdString(), Sql::OpenMode::readOnly), SqlError);
}

TEST_F(SqlTest, TransactionCommitsOrRollsBackAsAWhole) {
  sql_->transaction([](Sql& s) {
    s.execute("INSERT INTO t (name) VALUES ('a')");
    s.execute("INSERT INTO t (name) VALUES ('b')");
  });
  EXPECT_EQ(count("t"), 2);

  EXPECT_THROW(sql_->transaction([](Sql& s) {
    s.execute("INSERT INTO t (name) VALUES ('c')");
    s.execute("INSERT INTO t (name) VALUES ('a')");  // unique violation
  }),
               SqlError);
  EXPECT_EQ(count("t"), 2);
  EXPECT_FALSE(sql_->inTransaction());
  EXPECT_EQ(sql_->transaction([] { return 5; }), 5);
}

TEST_F(SqlTest, NestedTransactionsJoinTheOuterOne) {
  // The inner scope succeeds, the outer one fails: the inner writes go with the outer rollback.
  EXPECT_THROW(sql_->transaction([](Sql& s) {
    s.transaction([](Sql& inner) {
      EXPECT_EQ(inner.transactionDepth(), 2);
      inner.execute("INSERT INTO t (name) VALUES ('inner')");
    });
    throw std::runtime_error("outer fails");
  }),
               std::runtime_error);
  EXPECT_EQ(count("t"), 0);

  // The inner scope fails and the outer one catches it: only the inner writes are undone.
  sql_->transaction([](Sql& s) {
    s.execute("INSERT INTO t (name) VALUES ('outer')");
    try {
      s.transaction([](Sql& inner) {
        inner.execute("INSERT INTO t (name) VALUES ('inner')");
        throw std::runtime_error("inner fails");
      });
    } catch (const std::runtime_error&) {
    }
    s.execute("INSERT INTO t (name) VALUES ('after')");
  });
  auto names = sql_->select("SELECT name FROM t ORDER BY name");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].text("name"), "after");
  EXPECT_EQ(names[1].text("name"), "outer");
}

// A savepoint's journal past what it keeps in memory (four megabytes of pages rewritten inside a
// nested transaction) goes on in a file: the writes go through, and a rollback of the savepoint
// still brings every page back.
TEST_F(SqlTest, AJournalLargerThanItsMemoryGoesOnInAFile) {
  const auto notes = [this](const char* letter) {
    return sql_
        ->selectSingle("SELECT COUNT(*) AS n FROM t WHERE note = printf('%.4000c', ?)", {letter})
        .integer("n");
  };
  sql_->transaction([](Sql& s) {
    for (int i = 0; i < 1000; ++i) {
      s.execute("INSERT INTO t (name, note) VALUES (?, printf('%.4000c', 'a'))",
                {"row " + std::to_string(i)});
    }
  });
  sql_->transaction([](Sql& s) {
    EXPECT_THROW(s.transaction([](Sql& inner) {
      inner.execute("UPDATE t SET note = printf('%.4000c', 'b')");
      throw std::runtime_error("undone");
    }),
                 std::runtime_error);
    s.transaction([](Sql& inner) { inner.execute("UPDATE t SET note = printf('%.4000c', 'c')"); });
  });
  EXPECT_EQ(notes("a"), 0);
  EXPECT_EQ(notes("b"), 0);
  EXPECT_EQ(notes("c"), 1000);
}

TEST_F(SqlTest, GuardKeepsOnlyWhatItCommits) {
  {
    TransactionGuard guard(*sql_);
    sql_->execute("INSERT INTO t (name) VALUES ('kept')");
    guard.commit();
  }
  EXPECT_EQ(count("t"), 1);
  sql_->takeCommittedChanges();
  {
    TransactionGuard guard(*sql_);
    sql_->execute("INSERT INTO t (name) VALUES ('never committed')");
  }
  EXPECT_EQ(count("t"), 1);
  EXPECT_TRUE(sql_->takeCommittedChanges().empty());
  try {
    TransactionGuard guard(*sql_);
    sql_->execute("INSERT INTO t (name) VALUES ('lost')");
    throw std::runtime_error("leaving with an exception");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(count("t"), 1);
  {
    TransactionGuard guard(*sql_);
    sql_->execute("INSERT INTO t (name) VALUES ('undone')");
    guard.rollback();
  }
  EXPECT_EQ(count("t"), 1);
}

TEST_F(SqlTest, FailedCommitRollsBackAndThrows) {
  sql_->execute("INSERT INTO t (id, name) VALUES (1, 'a')");
  sql_->takeCommittedChanges();
  EXPECT_THROW(sql_->transaction([](Sql& s) {
    s.execute("PRAGMA defer_foreign_keys = ON");
    s.execute("INSERT INTO u (id, t_id) VALUES (1, 99)");  // names no row; checked at commit
    s.execute("INSERT INTO t (id, name) VALUES (2, 'b')");
  }),
               SqlError);
  EXPECT_FALSE(sql_->inTransaction());
  EXPECT_EQ(count("u"), 0);
  EXPECT_EQ(count("t"), 1);
  EXPECT_TRUE(sql_->takeCommittedChanges().empty());
  // The connection goes on working.
  sql_->transaction([](Sql& s) { s.execute("INSERT INTO u (id, t_id) VALUES (1, 1)"); });
  EXPECT_EQ(count("u"), 1);
}

// Deferring the checks is done for every page of a pull: it must not make the connection's kept
// statements compile again (running the pragma would), and it lasts until its transaction ends.
TEST_F(SqlTest, DeferredForeignKeysLastTheTransactionAndKeepStatementsCompiled) {
  const auto recompiled = [this] {
    int total = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(sql_->handle(), nullptr); s;
         s = sqlite3_next_stmt(sql_->handle(), s)) {
      total += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
    }
    return total;
  };
  const auto insertChild = [](Sql& s, int id, int parent) {
    s.execute("INSERT INTO u (id, t_id) VALUES (?, ?)", {id, parent});
  };
  for (int round = 1; round <= 2; ++round) {
    sql_->transaction([&](Sql& s) {
      s.deferForeignKeys();
      s.deferForeignKeys();               // a second call in the same transaction changes nothing
      insertChild(s, round, 10 + round);  // the parent comes later in the transaction
      s.execute("INSERT INTO t (id, name) VALUES (?, ?)", {10 + round, std::to_string(round)});
    });
  }
  EXPECT_EQ(count("u"), 2);
  EXPECT_EQ(recompiled(), 0);
  // The commit ended the deferral: a key pointing nowhere fails at its statement.
  EXPECT_THROW(sql_->transaction([&](Sql& s) { insertChild(s, 3, 99); }), SqlError);
  EXPECT_EQ(count("u"), 2);
}

// SQLite rolls a whole transaction back by itself after some errors (an interrupted write, some
// I/O and disk-full errors). A caller that catches that statement's error and goes on must not
// run the rest of its unit in autocommit: every later statement and savepoint of it fails, and
// nothing of it is saved.
TEST_F(SqlTest, ATransactionThatSqliteRolledBackRunsNothingMore) {
  // The statement that inserts 'lost' is interrupted while it runs: SQLite rolls back the whole
  // transaction it is part of.
  sql_->setStatementHook([this](std::string_view text) {
    int (*interrupt)(void*) = nullptr;
    if (text.find("'lost'") != std::string_view::npos) interrupt = [](void*) { return 1; };
    sqlite3_progress_handler(sql_->handle(), 1, interrupt, nullptr);
  });
  int caught = 0;
  EXPECT_THROW(sql_->transaction([&](Sql& s) {
    s.execute("INSERT INTO t (name) VALUES ('first')");
    try {
      s.transaction([](Sql& inner) { inner.execute("INSERT INTO t (name) VALUES ('lost')"); });
    } catch (const SqlError& error) {
      ++caught;
      EXPECT_EQ(error.primaryCode(), SQLITE_INTERRUPT);
    }
    // The caller goes on, as a push records the results of the rows it could send.
    for (const char* statement : {"INSERT INTO t (name) VALUES ('after')",
                                  "UPDATE t SET note = 'x'", "SELECT COUNT(*) AS n FROM t"}) {
      try {
        s.execute(statement);
      } catch (const SqlError& error) {
        ++caught;
        EXPECT_EQ(error.code(), SQLITE_ABORT_ROLLBACK) << error.what();
      }
    }
    EXPECT_THROW(s.transaction([](Sql& inner) { inner.execute("DELETE FROM u"); }), SqlError);
  }),
               SqlError);
  EXPECT_EQ(caught, 4);
  EXPECT_FALSE(sql_->inTransaction());
  sql_->setStatementHook({});
  sqlite3_progress_handler(sql_->handle(), 0, nullptr, nullptr);
  EXPECT_EQ(count("t"), 0);
  EXPECT_TRUE(sql_->takeCommittedChanges().empty());
  // The connection goes on working.
  sql_->transaction([](Sql& s) { s.execute("INSERT INTO t (name) VALUES ('later')"); });
  EXPECT_EQ(count("t"), 1);
}

TEST_F(SqlTest, TheLikePatternMatchesTheTextAsTyped) {
  sql_->execute("INSERT INTO t (name) VALUES ('50% off'), ('500 off'), ('a_b'), ('axb'), ('c\\d')");
  auto matches = [this](std::string_view text) {
    std::vector<std::string> names;
    for (const auto& row : sql_->select("SELECT name FROM t WHERE name LIKE ? ESCAPE '\\' "
                                        "ORDER BY id",
                                        {likeContaining(text)})) {
      names.push_back(row.text("name"));
    }
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(matches("50%"), Names{"50% off"});
  EXPECT_EQ(matches("_"), Names{"a_b"});
  EXPECT_EQ(matches("\\"), Names{"c\\d"});
  EXPECT_EQ(matches("OFF"), (Names{"50% off", "500 off"}));
  EXPECT_EQ(likeContaining("5%_\\"), "%5\\%\\_\\\\%");
}

TEST_F(SqlTest, CommittedChangesNameTheTablesWrittenAndOnlyAfterCommit) {
  sql_->execute("INSERT INTO t (name) VALUES ('a')");  // outside a transaction: at once
  EXPECT_EQ(sql_->takeCommittedChanges(), (std::set<std::string>{"t"}));

  sql_->transaction([this](Sql& s) {
    s.execute("INSERT INTO u (t_id) VALUES (1)");
    EXPECT_TRUE(sql_->takeCommittedChanges().empty());  // not before the commit
  });
  EXPECT_EQ(sql_->takeCommittedChanges(), (std::set<std::string>{"u"}));

  EXPECT_THROW(sql_->transaction([](Sql& s) {
    s.execute("UPDATE t SET note = 'x'");
    throw std::runtime_error("roll back");
  }),
               std::runtime_error);
  EXPECT_TRUE(sql_->takeCommittedChanges().empty());

  // A rolled-back inner scope does not count; the outer one's tables do.
  sql_->transaction([](Sql& s) {
    s.execute("UPDATE t SET note = 'y'");
    try {
      s.transaction([](Sql& inner) {
        inner.execute("DELETE FROM u");
        throw std::runtime_error("inner");
      });
    } catch (const std::runtime_error&) {
    }
  });
  EXPECT_EQ(sql_->takeCommittedChanges(), (std::set<std::string>{"t"}));

  // Reads and writes that change nothing report nothing; a whole-table delete reports its table.
  sql_->select("SELECT * FROM t");
  sql_->execute("UPDATE t SET note = 'z' WHERE id = 999");
  EXPECT_TRUE(sql_->takeCommittedChanges().empty());
  sql_->execute("DELETE FROM u");
  EXPECT_EQ(sql_->takeCommittedChanges(), (std::set<std::string>{"u"}));
}

TEST_F(SqlTest, ReturningAndUpsert) {
  auto rows = sql_->select(
      "INSERT INTO t (name) VALUES (?) ON CONFLICT (name) DO UPDATE SET note = 'again' "
      "RETURNING id, note",
      {"a"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].optionalText("note"), std::nullopt);
  rows = sql_->select(
      "INSERT INTO t (name) VALUES (?) ON CONFLICT (name) DO UPDATE SET note = 'again' "
      "RETURNING id, note",
      {"a"});
  EXPECT_EQ(rows[0].text("note"), "again");
  EXPECT_EQ(count("t"), 1);
}

TEST_F(SqlTest, AStatementCanRunWhileTheSameStatementIsStepping) {
  sql_->execute("INSERT INTO t (name) VALUES ('a')");
  sql_->execute("INSERT INTO t (name) VALUES ('b')");
  const char* query = "SELECT name FROM t WHERE name >= ? ORDER BY name";
  std::vector<std::string> seen;
  sql_->forEach(query, {"a"}, [&](const SqlRow& row) {
    seen.push_back(row.text("name"));
    seen.push_back(std::to_string(sql_->select(query, {row.text("name")}).size()));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "2", "b", "1"}));
}

TEST_F(SqlTest, StatementHookCanFailAStatement) {
  sql_->setStatementHook([](std::string_view text) {
    if (text.find("'boom'") != std::string_view::npos) throw std::runtime_error("injected");
  });
  EXPECT_THROW(sql_->execute("INSERT INTO t (name) VALUES ('boom')"), std::runtime_error);
  EXPECT_THROW(sql_->executeScript("INSERT INTO t (name) VALUES ('ok'); "
                                   "INSERT INTO t (name) VALUES ('boom');"),
               std::runtime_error);
  EXPECT_EQ(count("t"), 1);  // the script's first statement ran (scripts are not transactions)
}

TEST_F(SqlTest, UserVersionReadsThePragma) {
  EXPECT_EQ(sql_->userVersion(), 0);
  sql_->execute("PRAGMA user_version = 4");
  EXPECT_EQ(sql_->userVersion(), 4);
}

}  // namespace
