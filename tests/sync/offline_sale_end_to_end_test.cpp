// A server business with its replica on the device: a customer, a sale and a payment are posted
// while the server cannot be reached, go up when it can again, and the device's books end equal to
// the server's, which the real posting engine keeps. Also: the answer to a push that the server
// committed is lost, the same changes go again, and nothing is posted twice.
#include "sync_fixture.h"

#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/uuid.h"
#include "support/fake_server_books.h"

#include <functional>
#include <map>

using namespace quenvar;
using namespace quenvar::testing;

namespace {

std::chrono::year_month_day day(int y, unsigned m, unsigned d) {
  return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// What the two sides must agree on, read from one side's tables.
struct Books {
  struct Transaction {
    std::string id;
    std::string type;
    std::string status;
    std::optional<std::string> number;
    std::string date;
    std::int64_t amountMinor = 0;
    std::optional<std::string> reversalOfId;
    std::optional<std::string> reversedById;
    std::vector<std::string> lines;  // "account debit credit" in line order
    bool operator==(const Transaction&) const = default;
  };
  std::vector<Transaction> transactions;  // by id
  std::vector<TrialBalanceRow> trialBalance;
  std::map<std::string, LocalBalance> balances;  // party id -> balance
  std::vector<std::string> parties;              // "id kind code name"
  bool operator==(const Books&) const = default;
};

void PrintTo(const Books::Transaction& t, std::ostream* os) {
  *os << t.id << " " << t.type << " " << t.status << " " << t.number.value_or("-") << " "
      << t.amountMinor;
}

Books readBooks(Sql& sql, const LocalPostingEngine& engine, const std::string& businessId) {
  Books books;
  for (const SqlRow& row : sql.select(
           "SELECT * FROM ledger_transactions WHERE business_id = ? ORDER BY id", {businessId})) {
    Books::Transaction t;
    t.id = row.text("id");
    t.type = row.text("type");
    t.status = row.text("status");
    t.number = row.optionalText("number");
    t.date = row.text("date");
    t.amountMinor = row.integer("amount_minor");
    t.reversalOfId = row.optionalText("reversal_of_id");
    t.reversedById = row.optionalText("reversed_by_id");
    for (const SqlRow& line :
         sql.select("SELECT account_id, debit_minor, credit_minor FROM ledger_lines "
                    "WHERE transaction_id = ? ORDER BY line_number",
                    {t.id})) {
      t.lines.push_back(line.text("account_id") + " " +
                        std::to_string(line.integer("debit_minor")) + " " +
                        std::to_string(line.integer("credit_minor")));
    }
    books.transactions.push_back(std::move(t));
  }
  books.trialBalance = engine.trialBalance(sql, businessId);
  for (const SqlRow& row : sql.select(
           "SELECT id, kind, code, name FROM ledger_parties WHERE business_id = ? ORDER BY id",
           {businessId})) {
    const LocalPartyKind kind =
        row.text("kind") == "Customer" ? LocalPartyKind::customer : LocalPartyKind::supplier;
    books.balances[row.text("id")] = engine.partyBalance(sql, businessId, kind, row.text("id"));
    books.parties.push_back(row.text("id") + " " + row.text("kind") + " " + row.text("code") + " " +
                            row.text("name"));
  }
  return books;
}

// Debits equal credits over the whole trial balance, and something was posted.
void expectBalanced(const std::vector<TrialBalanceRow>& rows) {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  for (const auto& row : rows) {
    debit += row.debitMinor;
    credit += row.creditMinor;
  }
  EXPECT_GT(debit, 0);
  EXPECT_EQ(debit, credit);
}

class OfflineSaleEndToEndTest : public SyncFixture {
 protected:
  OfflineSaleEndToEndTest()
      : books_(fake_, dir_.filePath("server.sqlite").toStdString(), clock_), device_(db_, clock_) {}

  // The server business, and its replica as the first pull brings it.
  void SetUp() override {
    businessId_ = books_.createBusiness("Kabul Traders", "AFN");
    const SyncReport first = run(engine_.syncNow(businessId_));
    ASSERT_FALSE(first.offline);
    ASSERT_FALSE(first.errorCode) << *first.errorCode;
    ASSERT_GT(first.pulled, 0);
    const std::string id = businessId_;
    auto ids = job([id](Sql& sql) {
      auto mode = sql.selectSingle("SELECT mode FROM ledger_businesses WHERE id = ?", {id});
      auto category = sql.selectSingle(
          "SELECT id FROM ledger_categories WHERE business_id = ? AND kind = 'Income' "
          "ORDER BY rowid LIMIT 1",
          {id});
      auto cash = sql.selectSingle(
          "SELECT id FROM ledger_cash_accounts WHERE business_id = ? ORDER BY rowid LIMIT 1", {id});
      return std::vector<std::string>{mode.text("mode"), category.text("id"), cash.text("id")};
    });
    ASSERT_EQ(ids[0], "cloud");
    incomeCategoryId_ = ids[1];
    cashAccountId_ = ids[2];
  }

  // Posts into the replica and queues the change in one transaction, as the ledger repository
  // does for a server business it cannot reach. Returns what the posting returned.
  std::string offline(const std::string& entityType, const std::string& operation,
                      const std::function<std::string(Sql&, LocalPostingEngine&)>& post,
                      const std::function<Json(const std::string& id)>& payload) {
    const std::string businessId = businessId_;
    return job([this, businessId, entityType, operation, post, payload](Sql& sql) {
      return sql.transaction([&](Sql& s) {
        const std::string id = post(s, device_);
        queue_.enqueue(s, QueuedChange{businessId, id, entityType, operation}, payload(id));
        return id;
      });
    });
  }

  std::string newCustomer(const std::string& name, std::optional<Decimal> opening = std::nullopt) {
    const std::string id = uuid::v7();
    PartyInput input;
    input.name = name;
    input.phone = "0700111222";
    input.currencyCode = "AFN";
    input.openingBalance = opening;
    PartyBodyArgs body;
    body.name = name;
    body.phone = input.phone;
    body.currencyCode = "AFN";
    body.openingBalance = opening;
    body.clientRequestId = id;
    const std::string businessId = businessId_;
    return offline(
        "Customer", "customer.create",
        [=](Sql& s, LocalPostingEngine& engine) {
          return engine.createParty(s, businessId, LocalPartyKind::customer, id, input);
        },
        [=](const std::string&) { return partyBody(body); });
  }

  std::string sale(const std::string& customerId, const char* amount,
                   std::chrono::year_month_day date = day(2025, 3, 1)) {
    MoneyInput input;
    input.date = date;
    input.amount = Decimal::parse(amount);
    input.categoryId = incomeCategoryId_;
    input.customerId = customerId;
    input.clientRequestId = uuid::v7();
    input.description = "Rice, 20 sacks";
    OperationBodyArgs body;
    body.date = input.date;
    body.amount = input.amount;
    body.categoryId = input.categoryId;
    body.customerId = customerId;
    body.description = input.description;
    const std::string businessId = businessId_;
    return offline(
        "FinancialTransaction", "transaction.sale",
        [=](Sql& s, LocalPostingEngine& engine) { return engine.recordSale(s, businessId, input); },
        [=](const std::string& id) mutable {
          body.clientRequestId = id;
          return operationBody(body);
        });
  }

  std::string payment(const std::string& customerId, const std::string& saleId,
                      const char* amount) {
    PaymentInput input;
    input.date = day(2025, 3, 1);
    input.partyId = customerId;
    input.cashAccountId = cashAccountId_;
    input.amount = Decimal::parse(amount);
    input.allocations = {{saleId, Decimal::parse(amount)}};
    input.clientRequestId = uuid::v7();
    PaymentBodyArgs body;
    body.date = input.date;
    body.amount = input.amount;
    body.cashAccountId = cashAccountId_;
    body.partyId = customerId;
    body.allocations = {{saleId, Decimal::parse(amount)}};
    const std::string businessId = businessId_;
    return offline(
        "FinancialTransaction", "transaction.customerPayment",
        [=](Sql& s, LocalPostingEngine& engine) {
          return engine.recordCustomerPayment(s, businessId, input);
        },
        [=](const std::string& id) mutable {
          body.clientRequestId = id;
          return paymentBody(body);
        });
  }

  std::string reverse(const std::string& transactionId) {
    const std::string businessId = businessId_;
    return offline(
        "FinancialTransaction", "transaction.reverse",
        [=](Sql& s, LocalPostingEngine& engine) {
          engine.reverse(s, businessId, transactionId, std::string("Entered twice"));
          return transactionId;
        },
        [today = clock_.today()](const std::string&) {
          return reverseBody("Entered twice", today);
        });
  }

  Books deviceBooks() {
    const std::string id = businessId_;
    return job([this, id](Sql& sql) { return readBooks(sql, device_, id); });
  }
  Books serverBooks() {
    const std::string id = businessId_;
    return books_.read(
        [id](Sql& sql, LocalPostingEngine& engine) { return readBooks(sql, engine, id); });
  }
  std::int64_t outstanding() { return run(queue_.outstandingCount(businessId_)); }

  // Both sides hold the same books, balanced, and nothing waits to go up.
  void expectDeviceEqualsServer() {
    const Books device = deviceBooks();
    const Books server = serverBooks();
    EXPECT_EQ(device.transactions, server.transactions);
    EXPECT_EQ(device.parties, server.parties);
    EXPECT_EQ(device.balances, server.balances);
    EXPECT_EQ(device.trialBalance, server.trialBalance);
    expectBalanced(device.trialBalance);
    expectBalanced(server.trialBalance);
    for (const auto& t : device.transactions) {
      EXPECT_TRUE(t.number.has_value()) << "transaction " << t.id << " has no server number";
    }
    EXPECT_EQ(outstanding(), 0);
    EXPECT_EQ(metadata(businessId_)->lastPulledSequence, fake_.lastSequence(businessId_));
  }

  FakeServerBooks books_;
  LocalPostingEngine device_;
  std::string businessId_;
  std::string incomeCategoryId_;
  std::string cashAccountId_;
};

TEST_F(OfflineSaleEndToEndTest, OfflineCustomerSaleAndPaymentEndEqualToTheServersBooks) {
  // The server cannot be reached: the postings go into the replica and the queue.
  fake_.failPushes(1, Reply::dropped());
  const std::string customer = newCustomer("Nasir Ahmadi", Decimal::parse("250"));
  const std::string saleId = sale(customer, "1200.50");
  const std::string paymentId = payment(customer, saleId, "700");
  EXPECT_EQ(outstanding(), 3);
  const SyncReport unreachable = run(engine_.syncNow(businessId_));
  EXPECT_TRUE(unreachable.offline);
  EXPECT_EQ(fake_.appliedChanges(businessId_).size(), 0u);
  // Without the server nothing is numbered yet, and the opening balance waits for the server.
  Books device = deviceBooks();
  ASSERT_EQ(device.transactions.size(), 2u);
  for (const auto& t : device.transactions) EXPECT_FALSE(t.number);
  EXPECT_EQ(device.balances[customer].balanceMinor, (12005000 - 7000000));

  // Reconnect once the retry time has come.
  clock_.advance(10min);
  const SyncReport report = run(engine_.syncNow(businessId_));
  EXPECT_FALSE(report.offline);
  EXPECT_FALSE(report.errorCode) << report.errorCode.value_or("");
  EXPECT_EQ(report.pushed, 3);
  EXPECT_EQ(fake_.appliedChanges(businessId_).size(), 3u);

  expectDeviceEqualsServer();
  device = deviceBooks();
  // Sale, payment and the opening entry the server posted; the ids are the device's.
  ASSERT_EQ(device.transactions.size(), 3u);
  std::map<std::string, Books::Transaction> byId;
  for (const auto& t : device.transactions) byId[t.id] = t;
  EXPECT_EQ(byId.at(saleId).number, "INV-000001");
  EXPECT_EQ(byId.at(saleId).amountMinor, 12005000);
  EXPECT_EQ(byId.at(paymentId).number, "RCV-000001");
  EXPECT_EQ(byId.at(paymentId).amountMinor, 7000000);
  EXPECT_EQ(device.balances.at(customer).balanceMinor, 2500000 + 12005000 - 7000000);
  EXPECT_EQ(device.parties.size(), 1u);
  EXPECT_EQ(job([customer](Sql& sql) {
              return sql.selectSingle("SELECT code FROM ledger_parties WHERE id = ?", {customer})
                  .text("code");
            }),
            "CUS-000001");

  // The replica goes on working offline after the sync: a second sale in the same year, then a
  // reversal of it, each numbered by the server on the next sync.
  fake_.failPushes(1, Reply::dropped());
  const std::string second = sale(customer, "99.99", day(2025, 3, 2));
  reverse(second);
  EXPECT_TRUE(run(engine_.syncNow(businessId_)).offline);
  clock_.advance(10min);
  const SyncReport again = run(engine_.syncNow(businessId_));
  EXPECT_FALSE(again.errorCode) << again.errorCode.value_or("");
  EXPECT_EQ(again.pushed, 2);
  expectDeviceEqualsServer();
  device = deviceBooks();
  ASSERT_EQ(device.transactions.size(), 5u);  // the device's placeholder reversal was replaced
  EXPECT_EQ(device.balances.at(customer).balanceMinor, 2500000 + 12005000 - 7000000);
}

TEST_F(OfflineSaleEndToEndTest, LostPushAnswerSendsTheSameChangesAgainAndPostsNothingTwice) {
  const std::string customer = newCustomer("Farida Noori");
  const std::string saleId = sale(customer, "500");
  const std::string paymentId = payment(customer, saleId, "500");
  const std::vector<SyncQueueEntry> queued = rows(businessId_);
  ASSERT_EQ(queued.size(), 3u);

  // The server commits the push, then the connection drops before the answer arrives.
  fake_.dropPushAnswers(1);
  const SyncReport lost = run(engine_.syncNow(businessId_));
  EXPECT_TRUE(lost.offline);
  EXPECT_EQ(fake_.appliedChanges(businessId_).size(), 3u);
  EXPECT_EQ(outstanding(), 3);
  EXPECT_EQ(serverBooks().transactions.size(), 2u);

  // The next run sends the very same changes under the same idempotency keys.
  clock_.advance(10min);
  const SyncReport report = run(engine_.syncNow(businessId_));
  EXPECT_FALSE(report.offline);
  EXPECT_FALSE(report.errorCode) << report.errorCode.value_or("");
  EXPECT_EQ(report.pushed, 3);
  for (const SyncQueueEntry& row : queued) {
    EXPECT_EQ(fake_.timesReceived(row.idempotencyKey), 2) << row.operation;
    EXPECT_EQ(row.idempotencyKey, this->row(row.id).idempotencyKey);
  }
  EXPECT_EQ(fake_.appliedChanges(businessId_).size(), 3u);

  // One sale with one number, one payment, on both sides.
  const Books server = serverBooks();
  ASSERT_EQ(server.transactions.size(), 2u);
  EXPECT_EQ(server.transactions.size(), deviceBooks().transactions.size());
  std::map<std::string, std::optional<std::string>> numbers;
  for (const auto& t : server.transactions) numbers[t.id] = t.number;
  EXPECT_EQ(numbers.at(saleId), "INV-000001");
  EXPECT_EQ(numbers.at(paymentId), "RCV-000001");
  expectDeviceEqualsServer();
  EXPECT_EQ(deviceBooks().balances.at(customer).balanceMinor, 0);
}

TEST_F(OfflineSaleEndToEndTest, SameRequestUnderANewChangeIdGivesTheEarlierTransaction) {
  // The form was saved twice offline: two queue rows, one client request identifier.
  const std::string customer = newCustomer("Karim Jan");
  MoneyInput input;
  input.date = day(2025, 3, 1);
  input.amount = Decimal::parse("80");
  input.categoryId = incomeCategoryId_;
  input.customerId = customer;
  input.clientRequestId = uuid::v7();
  OperationBodyArgs body;
  body.date = input.date;
  body.amount = input.amount;
  body.categoryId = input.categoryId;
  body.customerId = customer;
  body.clientRequestId = *input.clientRequestId;
  const std::string businessId = businessId_;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(offline(
                  "FinancialTransaction", "transaction.sale",
                  [=](Sql& s, LocalPostingEngine& engine) {
                    return engine.recordSale(s, businessId, input);
                  },
                  [=](const std::string&) { return operationBody(body); }),
              *input.clientRequestId);
  }
  EXPECT_EQ(outstanding(), 3);
  const SyncReport report = run(engine_.syncNow(businessId_));
  EXPECT_EQ(report.pushed, 3);
  EXPECT_EQ(serverBooks().transactions.size(), 1u);
  expectDeviceEqualsServer();
}

TEST_F(OfflineSaleEndToEndTest, AChangeTheServersEngineRefusesIsRejectedWithItsCodeAndMessage) {
  const std::string customer = newCustomer("Zahra Rahimi");
  ASSERT_EQ(run(engine_.syncNow(businessId_)).pushed, 1);
  // Meanwhile the server's year is closed; the device posts into it before it hears of that.
  books_.write(businessId_, [](Sql& sql, LocalPostingEngine& engine) {
    engine.setRate(sql, sql.selectSingle("SELECT id FROM ledger_businesses").text("id"), "USD",
                   day(2025, 1, 1), Decimal::parse("70"));
    sql.execute(
        "INSERT INTO ledger_fiscal_years (id, business_id, name, start_date, end_date, "
        "is_closed) SELECT 'fy-2024', id, 'FY 2024', '2024-01-01', '2024-12-31', 1 "
        "FROM ledger_businesses");
  });
  const std::string saleId = sale(customer, "40", day(2024, 12, 30));
  const SyncReport report = run(engine_.syncNow(businessId_));
  EXPECT_EQ(report.pushed, 0);
  const auto issues =
      job([this](Sql& sql) { return SyncQueueRepository::issues(sql, businessId_); });
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].entityId, saleId);
  EXPECT_EQ(issues[0].status, SyncStatus::rejected);
  EXPECT_EQ(issues[0].lastError,
            "period_closed: The fiscal year FY 2024 is closed. Post in an open period.");
  EXPECT_TRUE(serverBooks().transactions.empty());
  // The server's other records still reached the replica: the rate and the closed year.
  EXPECT_EQ(job([this](Sql& sql) {
              return sql
                  .selectSingle(
                      "SELECT COUNT(*) AS n FROM ledger_fiscal_years WHERE business_id = "
                      "? AND is_closed = 1",
                      {businessId_})
                  .integer("n");
            }),
            1);
  EXPECT_EQ(job([this](Sql& sql) {
              return sql
                  .selectSingle(
                      "SELECT rate FROM ledger_rates WHERE business_id = ? AND "
                      "currency_code = 'USD'",
                      {businessId_})
                  .text("rate");
            }),
            "70");
}

}  // namespace
