// The two actions on changes the server did not accept: send mine again, keep the server's.
#include "sync_fixture.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

// Each test builds the ledger rows a change refers to, queues the change, puts its queue row in
// the state a server answer would leave, and then calls the engine and reads back both the ledger
// and the queue.
class SyncIssueActionsTest : public SyncFixture {
 protected:
  void SetUp() override {
    addBusiness("b1");
    // The account that the ledger line of every addTransaction names.
    job([](Sql& sql) {
      LedgerAccounts().insert(
          sql, LedgerAccountsCompanion::insert("acc", "b1", "1101", "Cash", "Asset"));
    });
  }

  // Writes the state straight into the row, so a test can begin from a conflict or a refusal
  // without a push. Calls that give only a status also write attempts as 0.
  void setRow(const std::string& id, SyncStatus status, std::int64_t attempts = 0,
              std::optional<std::string> lastError = std::nullopt) {
    job([=](Sql& sql) {
      SyncQueueCompanion changes;
      changes.status = status;
      changes.attempts = attempts;
      changes.lastError = lastError;
      SyncQueue().update(sql, changes, Where{"id = ?", {id}});
    });
  }
  // A transaction without a number stands for one the server has not numbered; the keep tests show
  // that only such a transaction is removed. Its single line takes the id plus ":1", so "offline"
  // owns "offline:1".
  void addTransaction(const std::string& id, std::optional<std::string> number,
                      std::optional<std::string> reversalOf = std::nullopt,
                      const std::string& status = "Posted") {
    job([=, now = syncTimestamp(clock_)](Sql& sql) {
      LedgerTransactionsCompanion row = LedgerTransactionsCompanion::insert(
          id, "b1", "Income", status, "2025-03-01", "AFN", "1", 100000, now);
      row.number = number;
      row.reversalOfId = reversalOf;
      LedgerTransactions().insert(sql, row);
      LedgerLines().insert(sql, LedgerLinesCompanion::insert(id + ":1", id, "b1", 1, "acc", 100000,
                                                             0, "AFN", "1", 100000, 0));
    });
  }
  // Without a serverRowVersion the party counts as one the server has not confirmed, which is what
  // makes it open to deletion when its creation is refused.
  void addParty(const std::string& id, std::optional<std::string> serverRowVersion) {
    job([=, now = syncTimestamp(clock_)](Sql& sql) {
      LedgerPartiesCompanion row =
          LedgerPartiesCompanion::insert(id, "b1", "Customer", "C-" + id, "N", "AFN", now, now);
      row.serverRowVersion = serverRowVersion;
      LedgerParties().insert(sql, row);
    });
  }
  bool exists(const std::string& table, const std::string& id) {
    return job([=](Sql& sql) {
      // The table name is one of this test's constants.
      return sql.selectOptional("SELECT 1 AS found FROM " + table + " WHERE id = ?", {id})
          .has_value();
    });
  }
  // Drops the returned reason; the test of kept parties calls the engine directly to read it.
  void keep(const std::string& rowId) { run(engine_.keepServerVersion(rowId)); }
};

// The resend reuses the queue row: the key, status, error, payload version and update time change,
// while the row's id, attempts and creation time stay.
TEST_F(SyncIssueActionsTest, SendMineAgainQueuesTheChangeUnderAFreshIdWithTheNewestRowVersion) {
  addParty("p1", "v9");
  // The payload was queued against "v3" while the party row already holds "v9", so the resend has
  // a newer version to pick up.
  const std::string id = enqueue("b1", "p1", "customer.update", "Customer",
                                 Json{{"name", "Mine"}, {"rowVersion", "v3"}});
  setRow(id, SyncStatus::conflict, 2, "concurrency_conflict: Changed");
  const SyncQueueEntry before = row(id);
  // Moves time on so that a fresh updatedAt can be told from the untouched createdAt.
  clock_.advance(1min);

  run(engine_.sendMineAgain(id));
  const SyncQueueEntry after = row(id);
  // The server tells changes apart by this key. Under the old one the resend could pass for a
  // repeat of the change it already answered.
  EXPECT_EQ(after.idempotencyKey, id + ":2");
  EXPECT_EQ(after.status, SyncStatus::pendingUpload);
  EXPECT_EQ(after.lastError, std::nullopt);
  // Only rowVersion is replaced, from the party's row; the user's own edit, the name "Mine", is
  // sent as it was.
  EXPECT_EQ(after.payloadJson, R"({"name":"Mine","rowVersion":"v9"})");
  EXPECT_EQ(after.updatedAt, syncTimestamp(clock_));
  EXPECT_EQ(after.attempts, before.attempts);
  EXPECT_EQ(after.createdAt, before.createdAt);
  EXPECT_TRUE(run(engine_.push("b1")).applied == 1);
  // The push carried the new key to the server exactly once.
  EXPECT_EQ(fake_.timesReceived(id + ":2"), 1);

  // A party without a server row version sends null; other entities keep their payload.
  addParty("p2", std::nullopt);
  const std::string second =
      enqueue("b1", "p2", "customer.update", "Customer", Json{{"rowVersion", "v1"}});
  run(engine_.sendMineAgain(second));
  // The stale "v1" is overwritten with null, not left in place, because the party row has no
  // version to offer.
  EXPECT_EQ(row(second).payloadJson, R"({"rowVersion":null})");
  const std::string item =
      enqueue("b1", "item-1", "item.update", "Item", Json{{"rowVersion", "x"}});
  run(engine_.sendMineAgain(item));
  EXPECT_EQ(row(item).payloadJson, R"({"rowVersion":"x"})");

  EXPECT_THROW(run(engine_.sendMineAgain("no-such-row")), std::out_of_range);
}

// Three refused transactions, and only "offline" is deleted: it has no number and nothing refers
// to it. "allocated" has no number either but a payment is allocated to it, and "numbered" already
// has its number "I-4".
TEST_F(SyncIssueActionsTest, KeepingTheServerVersionOfARefusedTransactionUndoesItLocally) {
  addTransaction("offline", std::nullopt);
  addTransaction("allocated", std::nullopt);
  addTransaction("payer", "P-1");
  // The payment belongs to "payer" and is allocated to "allocated". Deleting the latter would
  // leave the allocation naming a transaction that is gone.
  job([](Sql& sql) {
    LedgerPayments().insert(sql, LedgerPaymentsCompanion::insert("pay", "b1", "payer", "c", 1));
    LedgerAllocations().insert(
        sql, LedgerAllocationsCompanion::insert("pay:allocated", "pay", "allocated", 1));
  });
  addTransaction("numbered", "I-4");
  const std::string a = enqueue("b1", "offline", "transaction.income", "FinancialTransaction");
  const std::string b = enqueue("b1", "allocated", "transaction.sale", "FinancialTransaction");
  const std::string c = enqueue("b1", "numbered", "transaction.income", "FinancialTransaction");
  for (const auto& id : {a, b, c}) setRow(id, SyncStatus::rejected);

  keep(a);
  keep(b);
  keep(c);
  EXPECT_FALSE(exists("ledger_transactions", "offline"));
  // The lines go with their transaction, so no amounts stay behind on the account.
  EXPECT_FALSE(exists("ledger_lines", "offline:1"));
  EXPECT_TRUE(exists("ledger_transactions", "allocated"));
  EXPECT_TRUE(exists("ledger_transactions", "numbered"));
  // The queue row is removed even where the transaction stays, so the issue is settled in all
  // three cases.
  EXPECT_TRUE(rows("b1").empty());
  // The first call removed the row, so a second one finds nothing to act on and throws.
  EXPECT_THROW(keep(a), std::out_of_range);
}

// Both "rev" and "old-rev" reverse "orig", but only "rev" lacks a number and is named by
// reversed_by_id. It alone is removed.
TEST_F(SyncIssueActionsTest, KeepingTheServerVersionOfARefusedReversalRestoresTheOriginal) {
  addTransaction("orig", "I-1", std::nullopt, "Reversed");
  addTransaction("rev", std::nullopt, "orig");
  addTransaction("old-rev", "R-1", "orig");
  job([](Sql& sql) {
    sql.execute("UPDATE ledger_transactions SET reversed_by_id = 'rev' WHERE id = 'orig'");
  });
  // The queued entity is the original, not the reversal, so the engine has to find the reversal
  // from it.
  const std::string id = enqueue("b1", "orig", "transaction.reverse", "FinancialTransaction");
  setRow(id, SyncStatus::rejected);

  keep(id);
  EXPECT_FALSE(exists("ledger_transactions", "rev"));
  EXPECT_TRUE(exists("ledger_transactions", "old-rev"));
  const auto orig = job([](Sql& sql) {
    return LedgerTransactions().selectSingle(sql, Where{"id = ?", {"orig"}});
  });
  // Status and link have to go back together; a "Posted" transaction that still named "rev" would
  // point at a deleted row.
  EXPECT_EQ(orig.status, "Posted");
  EXPECT_EQ(orig.reversedById, std::nullopt);
}

// Five queue rows, one deletion: only "fresh" is a refused creation of a party that has no server
// version and that nothing uses.
TEST_F(SyncIssueActionsTest, KeepingTheServerVersionOfARefusedNewPartyDeletesItUnlessItIsUsed) {
  addParty("fresh", std::nullopt);
  addParty("used", std::nullopt);
  addParty("known", "v1");
  addTransaction("t", "I-1");
  // No WHERE is needed, as "t:1" is the only ledger line at this point.
  job([](Sql& sql) { sql.execute("UPDATE ledger_lines SET customer_id = 'used'"); });
  std::vector<std::string> ids;
  for (const char* party : {"fresh", "used", "known"}) {
    ids.push_back(enqueue("b1", party, "customer.create"));
    setRow(ids.back(), SyncStatus::rejected);
  }
  // A conflict and a refused update undo nothing.
  addParty("conflicted", std::nullopt);
  ids.push_back(enqueue("b1", "conflicted", "customer.create"));
  setRow(ids.back(), SyncStatus::conflict);
  addParty("updated", std::nullopt);
  // The same party state as "fresh", but a refused update says nothing against the party itself,
  // so it stays.
  ids.push_back(enqueue("b1", "updated", "customer.update"));
  setRow(ids.back(), SyncStatus::rejected);

  for (const auto& id : ids) keep(id);
  EXPECT_FALSE(exists("ledger_parties", "fresh"));
  EXPECT_TRUE(exists("ledger_parties", "used"));
  EXPECT_TRUE(exists("ledger_parties", "known"));
  EXPECT_TRUE(exists("ledger_parties", "conflicted"));
  EXPECT_TRUE(exists("ledger_parties", "updated"));
  EXPECT_TRUE(rows("b1").empty());
}

TEST_F(SyncIssueActionsTest, ARefusedNewPartyThatAnythingNamesStaysAndTheReasonIsGiven) {
  struct Case {
    const char* what;
    // Empty for the first case, which shows that the party is deleted when nothing refers to it.
    std::string statement;  // makes something on this device name the party "p"
    // No value means the party was deleted; otherwise it tells why the party was kept.
    KeptPartyReason reason;
  };
  const std::vector<Case> cases{
      {"nothing names it", "", std::nullopt},
      {"a ledger line", "UPDATE ledger_lines SET supplier_id = 'p'", kPartyUsedInTransactions},
      {"a transaction", "UPDATE ledger_transactions SET customer_id = 'p'",
       kPartyUsedInTransactions},
      {"a payment",
       "INSERT INTO ledger_payments (id, business_id, transaction_id, party_id, amount_minor) "
       "VALUES ('pay', 'b1', 't', 'p', 100)",
       kPartyUsedInTransactions},
      {"an item's default supplier",
       "INSERT INTO ledger_items (id, business_id, name, kind, default_supplier_id, is_active, "
       "created_at) VALUES ('i', 'b1', 'Tea', 'Product', 'p', 1, '2025-03-01T08:00:00.000Z')",
       kPartyUsedByItems},
      {"another party's link", "UPDATE ledger_parties SET linked_party_id = 'p' WHERE id = 'other'",
       kPartyLinked},
      {"its own link", "UPDATE ledger_parties SET linked_party_id = 'other' WHERE id = 'p'",
       kPartyLinked},
  };
  for (const Case& c : cases) {
    job([](Sql& sql) {
      // Each case starts from empty tables. Rows that name others go before the rows they name:
      // payments, items and lines first, then transactions, then parties. The account stays,
      // because the next transaction's line needs it.
      for (const char* table : {"ledger_payments", "ledger_items", "ledger_lines",
                                "ledger_transactions", "ledger_parties"}) {
        sql.execute(std::string("DELETE FROM ") + table);
      }
    });
    addParty("p", std::nullopt);
    // "other" and "t" exist in every case, so that the link, line, transaction and payment
    // statements have a row to work with.
    addParty("other", "v1");
    addTransaction("t", "I-1");
    if (!c.statement.empty()) job([&](Sql& sql) { sql.execute(c.statement); });
    const std::string rowId = enqueue("b1", "p", "customer.create");
    setRow(rowId, SyncStatus::rejected);

    const KeptPartyReason reason = run(engine_.keepServerVersion(rowId));
    EXPECT_EQ(reason, c.reason) << c.what;
    // The party exists exactly when a reason was given, so the answer and the database cannot
    // disagree.
    EXPECT_EQ(exists("ledger_parties", "p"), c.reason.has_value()) << c.what;
    EXPECT_TRUE(rows("b1").empty()) << c.what << ": the queue row goes in every case";
  }
}

}  // namespace
