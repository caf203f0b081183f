// A server business with its replica on the device: customers, sales, payments and the rest are
// posted through the offline-capable ledger while the server cannot be reached, go up when it can
// again, and the device's books end equal to the server's, which the real posting engine keeps.
// Also: the answer to a push that the server committed is lost, the same changes go again, and
// nothing is posted twice; a change the server's engine refuses, and an edit that meets another.
#include "sync_fixture.h"

#include "books/offline_ledger_repository.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_repository.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/uuid.h"
#include "support/fake_server_books.h"

#include <functional>
#include <map>
#include <set>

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
  std::vector<std::string> parties;    // id, kind, code, name, phone, currency, archived, link
  std::vector<std::string> documents;  // invoices, invoice lines, payments and allocations
  std::vector<std::string> items;
  bool operator==(const Books&) const = default;
};

// The rows of a statement, each as its values joined by blanks.
std::vector<std::string> rowsAsText(Sql& sql, std::string_view statement,
                                    const std::string& businessId) {
  std::vector<std::string> out;
  for (const SqlRow& row : sql.select(statement, {businessId})) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) text += " ";
      text += row[i].debugText();
    }
    out.push_back(std::move(text));
  }
  return out;
}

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
           "SELECT id, kind FROM ledger_parties WHERE business_id = ? ORDER BY id", {businessId})) {
    const LocalPartyKind kind =
        row.text("kind") == "Customer" ? LocalPartyKind::customer : LocalPartyKind::supplier;
    books.balances[row.text("id")] = engine.partyBalance(sql, businessId, kind, row.text("id"));
  }
  books.parties =
      rowsAsText(sql,
                 "SELECT id, kind, code, name, phone, currency_code, is_archived, "
                 "linked_party_id FROM ledger_parties WHERE business_id = ? ORDER BY id",
                 businessId);
  for (std::string_view statement : {
           "SELECT transaction_id, subtotal_minor, discount_minor, tax_rate, tax_minor, "
           "walk_in_name FROM ledger_invoices WHERE business_id = ? ORDER BY transaction_id",
           "SELECT transaction_id, line_number, item_id, description, quantity_minor, "
           "unit_price_minor, discount_minor, amount_minor, category_id, supplier_id, cost_minor "
           "FROM ledger_invoice_lines WHERE business_id = ? ORDER BY transaction_id, line_number",
           "SELECT transaction_id, party_id, amount_minor FROM ledger_payments "
           "WHERE business_id = ? ORDER BY transaction_id",
           "SELECT p.transaction_id, a.target_transaction_id, a.amount_minor "
           "FROM ledger_allocations a JOIN ledger_payments p ON p.id = a.payment_id "
           "WHERE p.business_id = ? ORDER BY p.transaction_id, a.target_transaction_id",
       }) {
    for (std::string& row : rowsAsText(sql, statement, businessId)) {
      books.documents.push_back(std::move(row));
    }
  }
  books.items = rowsAsText(sql,
                           "SELECT id, name, kind, unit, code, sale_price_minor, "
                           "price_currency_code, category_id, default_supplier_id, cost_minor, "
                           "is_active FROM ledger_items WHERE business_id = ? ORDER BY id",
                           businessId);
  return books;
}

// Debits equal credits over the whole trial balance.
void expectBalanced(const std::vector<TrialBalanceRow>& rows) {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  for (const auto& row : rows) {
    debit += row.debitMinor;
    credit += row.creditMinor;
  }
  EXPECT_EQ(debit, credit);
}

class OfflineSaleEndToEndTest : public SyncFixture {
 protected:
  OfflineSaleEndToEndTest()
      : books_(fake_, dir_.filePath("server.sqlite").toStdString(), clock_),
        device_(std::make_shared<LocalPostingEngine>(db_, clock_)) {
    // The ledger the screens use, over a server that cannot be reached: every write of the
    // replica's business takes the offline way. The sync engine of the fixture reaches the
    // server once it is back.
    TestServer gone;
    ApiClient unreachable(gone.url(), quickClientOptions());
    ledgerSync_ =
        std::make_shared<SyncEngine>(db_, std::make_shared<ApiSyncTransport>(unreachable), clock_);
    std::shared_ptr<AppDatabase> db(std::shared_ptr<void>(), &db_);
    ledger_ = std::make_shared<OfflineLedgerRepository>(
        LedgerRepository(unreachable), db, device_,
        std::make_shared<LocalLedgerReader>(db, device_),
        std::shared_ptr<SyncQueueRepository>(std::shared_ptr<void>(), &queue_), ledgerSync_);
  }
  // The ledger's writes start sync runs that go on after the write, with the fixture's clock:
  // they end before the fixture goes.
  ~OfflineSaleEndToEndTest() override {
    if (businessId_.empty()) return;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ledgerSync_->isRunning(businessId_); }, 30000));
  }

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
      auto expense = sql.selectSingle(
          "SELECT id FROM ledger_categories WHERE business_id = ? AND kind = 'Expense' "
          "ORDER BY rowid LIMIT 1",
          {id});
      auto cash = sql.selectSingle(
          "SELECT id FROM ledger_cash_accounts WHERE business_id = ? ORDER BY rowid LIMIT 1", {id});
      return std::vector<std::string>{mode.text("mode"), category.text("id"), cash.text("id"),
                                      expense.text("id")};
    });
    ASSERT_EQ(ids[0], "cloud");
    incomeCategoryId_ = ids[1];
    cashAccountId_ = ids[2];
    expenseCategoryId_ = ids[3];
  }

  std::string newParty(const std::string& name, std::optional<Decimal> opening = std::nullopt,
                       PartyKind kind = PartyKind::customer) {
    PartyInput input;
    input.clientRequestId = uuid::v7();
    input.name = name;
    input.phone = "0700111222";
    input.currencyCode = "AFN";
    input.openingBalance = opening;
    return run(ledger_->saveParty(businessId_, kind, input)).id;
  }

  std::string operation(OperationKind kind, OperationBodyArgs body) {
    if (body.clientRequestId.empty()) body.clientRequestId = uuid::v7();
    return run(ledger_->recordOperation(businessId_, kind, body)).summary.id;
  }

  std::string sale(const std::string& customerId, const char* amount,
                   std::chrono::year_month_day date = day(2025, 3, 1)) {
    OperationBodyArgs body;
    body.date = date;
    body.amount = Decimal::parse(amount);
    body.categoryId = incomeCategoryId_;
    body.customerId = customerId;
    body.description = "Rice, 20 sacks";
    return operation(OperationKind::sale, body);
  }

  // An itemised sale on the customer's account with part of it paid now.
  std::string invoice(const std::string& customerId, std::chrono::year_month_day date,
                      const char* price, const char* paidNow) {
    InvoiceInput input;
    input.date = date;
    InvoiceLineInput line;
    line.description = "Cooking oil";
    line.quantity = Decimal::parse("2");
    line.unitPrice = Decimal::parse(price);
    line.categoryId = incomeCategoryId_;
    input.lines = {line};
    input.customerId = customerId;
    input.cashAccountId = cashAccountId_;
    input.paidAmount = Decimal::parse(paidNow);
    input.paymentRequestId = uuid::v7();
    input.clientRequestId = uuid::v7();
    return run(ledger_->recordInvoice(businessId_, input)).summary.id;
  }

  std::string payment(const std::string& partyId, const std::string& chargeId, const char* amount,
                      PartyKind kind = PartyKind::customer) {
    PaymentBodyArgs body;
    body.date = day(2025, 3, 1);
    body.amount = Decimal::parse(amount);
    body.cashAccountId = cashAccountId_;
    body.partyId = partyId;
    body.allocations = {{chargeId, Decimal::parse(amount)}};
    body.clientRequestId = uuid::v7();
    return run(ledger_->recordPayment(businessId_, kind, body)).summary.id;
  }

  std::string reverse(const std::string& transactionId) {
    return run(ledger_->reverse(businessId_, transactionId, std::string("Entered twice")))
        .summary.id;
  }

  Books deviceBooks() {
    const std::string id = businessId_;
    auto engine = device_;
    return job([engine, id](Sql& sql) { return readBooks(sql, *engine, id); });
  }
  Books serverBooks() {
    const std::string id = businessId_;
    return books_.read(
        [id](Sql& sql, LocalPostingEngine& engine) { return readBooks(sql, engine, id); });
  }
  std::int64_t outstanding() { return run(queue_.outstandingCount(businessId_)); }
  // The server can be reached again: once the queue's retry time has come (each offline write
  // tried to push the changes before it first), a sync run goes through.
  SyncReport reconnect() {
    // The run the last offline write started in the background ends first: a failed attempt that
    // ended after the clock moved would put the queue's next try past the reconnection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ledgerSync_->isRunning(businessId_); }, 60000));
    clock_.advance(16min);
    return run(engine_.syncNow(businessId_));
  }
  std::vector<SyncQueueEntry> issues() {
    const std::string id = businessId_;
    return job([id](Sql& sql) { return SyncQueueRepository::issues(sql, id); });
  }

  // Both sides hold the same books, balanced, and nothing waits to go up.
  void expectDeviceEqualsServer() {
    const Books device = deviceBooks();
    const Books server = serverBooks();
    EXPECT_EQ(device.transactions, server.transactions);
    EXPECT_EQ(device.parties, server.parties);
    EXPECT_EQ(device.documents, server.documents);
    EXPECT_EQ(device.items, server.items);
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
  std::shared_ptr<LocalPostingEngine> device_;
  std::shared_ptr<SyncEngine> ledgerSync_;  // the offline ledger's own, over the unreachable server
  std::shared_ptr<OfflineLedgerRepository> ledger_;
  std::string businessId_;
  std::string incomeCategoryId_;
  std::string cashAccountId_;
  std::string expenseCategoryId_;
};

TEST_F(OfflineSaleEndToEndTest, OfflineCustomerSaleAndPaymentEndEqualToTheServersBooks) {
  // The server cannot be reached: the postings go into the replica and the queue.
  const std::string customer = newParty("Nasir Ahmadi", Decimal::parse("250"));
  const std::string saleId = sale(customer, "1200.50");
  const std::string paymentId = payment(customer, saleId, "700");
  EXPECT_EQ(outstanding(), 3);
  EXPECT_EQ(pushRequests(), 0u);
  // Without the server nothing is numbered yet, and the opening balance waits for the server.
  Books device = deviceBooks();
  ASSERT_EQ(device.transactions.size(), 2u);
  for (const auto& t : device.transactions) EXPECT_FALSE(t.number);
  EXPECT_EQ(device.balances[customer].balanceMinor, (12005000 - 7000000));

  const SyncReport report = reconnect();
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
  const std::string second = sale(customer, "99.99", day(2025, 3, 2));
  reverse(second);
  const SyncReport again = reconnect();
  EXPECT_FALSE(again.errorCode) << again.errorCode.value_or("");
  EXPECT_EQ(again.pushed, 2);
  expectDeviceEqualsServer();
  device = deviceBooks();
  ASSERT_EQ(device.transactions.size(), 5u);  // the device's placeholder reversal was replaced
  EXPECT_EQ(device.balances.at(customer).balanceMinor, 2500000 + 12005000 - 7000000);
}

TEST_F(OfflineSaleEndToEndTest, LostPushAnswerSendsTheSameChangesAgainAndPostsNothingTwice) {
  const std::string customer = newParty("Farida Noori");
  const std::string saleId = sale(customer, "500");
  const std::string paymentId = payment(customer, saleId, "500");
  const std::vector<SyncQueueEntry> queued = rows(businessId_);
  ASSERT_EQ(queued.size(), 3u);

  // The server commits the push, then the connection drops before the answer arrives.
  fake_.dropPushAnswers(1);
  const SyncReport lost = reconnect();
  EXPECT_TRUE(lost.offline);
  EXPECT_EQ(fake_.appliedChanges(businessId_).size(), 3u);
  EXPECT_EQ(outstanding(), 3);
  EXPECT_EQ(serverBooks().transactions.size(), 2u);

  // The next run sends the very same changes under the same idempotency keys.
  const SyncReport report = reconnect();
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
  const std::string customer = newParty("Karim Jan");
  OperationBodyArgs body;
  body.date = day(2025, 3, 1);
  body.amount = Decimal::parse("80");
  body.categoryId = incomeCategoryId_;
  body.customerId = customer;
  body.clientRequestId = uuid::v7();
  EXPECT_EQ(operation(OperationKind::sale, body), body.clientRequestId);
  EXPECT_EQ(operation(OperationKind::sale, body), body.clientRequestId);
  EXPECT_EQ(outstanding(), 3);
  const SyncReport report = reconnect();
  EXPECT_EQ(report.pushed, 3);
  EXPECT_EQ(serverBooks().transactions.size(), 1u);
  expectDeviceEqualsServer();
}

TEST_F(OfflineSaleEndToEndTest, AChangeTheServersEngineRefusesIsRejectedWithItsCodeAndMessage) {
  const std::string customer = newParty("Zahra Rahimi");
  ASSERT_EQ(reconnect().pushed, 1);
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
  const std::string invoiceId = invoice(customer, day(2024, 12, 31), "60", "20");
  EXPECT_EQ(deviceBooks().transactions.size(), 3u);  // the sale, the invoice and its payment now
  const SyncReport report = reconnect();
  EXPECT_EQ(report.pushed, 0);
  const auto refusedRows = issues();
  ASSERT_EQ(refusedRows.size(), 2u);
  std::set<std::string> refused;
  for (const auto& issue : refusedRows) {
    refused.insert(issue.entityId);
    EXPECT_EQ(issue.status, SyncStatus::rejected);
    EXPECT_EQ(issue.lastError,
              "period_closed: The fiscal year FY 2024 is closed. Post in an open period.");
  }
  EXPECT_EQ(refused, (std::set<std::string>{saleId, invoiceId}));
  EXPECT_TRUE(serverBooks().transactions.empty());

  // The user keeps the server's version: what the refused changes posted on the device goes,
  // the invoice's payment now with it, and the books are the server's again.
  for (const auto& issue : refusedRows) run(engine_.keepServerVersion(issue.id));
  EXPECT_TRUE(deviceBooks().transactions.empty());
  expectDeviceEqualsServer();
  // The server's other records still reached the replica: the rate and the closed year.
  const std::string b = businessId_;
  EXPECT_EQ(job([b](Sql& sql) {
              return sql
                  .selectSingle(
                      "SELECT COUNT(*) AS n FROM ledger_fiscal_years WHERE business_id = "
                      "? AND is_closed = 1",
                      {b})
                  .integer("n");
            }),
            1);
  EXPECT_EQ(job([b](Sql& sql) {
              return sql
                  .selectSingle(
                      "SELECT rate FROM ledger_rates WHERE business_id = ? AND "
                      "currency_code = 'USD'",
                      {b})
                  .text("rate");
            }),
            "70");
}

TEST_F(OfflineSaleEndToEndTest, EveryKindOfChangeMadeOfflineEndsEqualOnBothSides) {
  const std::string b = businessId_;
  const auto today = day(2025, 3, 1);

  const std::string customer = newParty("Nasir Ahmadi");
  const std::string supplier =
      newParty("Ariana Wholesale", Decimal::parse("400"), PartyKind::supplier);
  run(ledger_->linkParty(b, customer, supplier));

  const std::string itemId = uuid::v7();
  ItemInput item;
  item.name = "Rice sack";
  item.kind = "Goods";
  item.unit = "sack";
  item.code = "RICE-50";
  item.salePrice = Decimal::parse("1500");
  item.priceCurrencyCode = "AFN";
  item.categoryId = incomeCategoryId_;
  item.cost = Decimal::parse("1200.25");
  EXPECT_EQ(run(ledger_->saveItem(b, item, itemId, std::nullopt)).id, itemId);

  // An invoice with a line discount, an invoice discount, tax and a payment now.
  InvoiceInput sold;
  sold.date = today;
  InvoiceLineInput line;
  line.description = "Rice sack";
  line.quantity = Decimal::parse("3");
  line.unitPrice = Decimal::parse("1500");
  line.itemId = itemId;
  line.unit = "sack";
  line.discount = Decimal::parse("50");
  sold.lines = {line};
  sold.customerId = customer;
  sold.cashAccountId = cashAccountId_;
  sold.discount = Decimal::parse("100");
  sold.taxRate = Decimal::parse("5");
  sold.paidAmount = Decimal::parse("1000");
  sold.paymentRequestId = uuid::v7();
  sold.clientRequestId = uuid::v7();
  EXPECT_EQ(run(ledger_->recordInvoice(b, sold)).summary.id, *sold.clientRequestId);

  // A purchase on account, cash income and expense.
  OperationBodyArgs purchase;
  purchase.date = today;
  purchase.amount = Decimal::parse("2000");
  purchase.categoryId = expenseCategoryId_;
  purchase.supplierId = supplier;
  const std::string purchaseId = operation(OperationKind::purchase, purchase);
  OperationBodyArgs cashIncome;
  cashIncome.date = today;
  cashIncome.amount = Decimal::parse("300");
  cashIncome.categoryId = incomeCategoryId_;
  cashIncome.cashAccountId = cashAccountId_;
  operation(OperationKind::income, cashIncome);
  OperationBodyArgs cashExpense = cashIncome;
  cashExpense.amount = Decimal::parse("120.75");
  cashExpense.categoryId = expenseCategoryId_;
  operation(OperationKind::expense, cashExpense);

  // The owner puts money in; the customer's debt is set off against the supplier's.
  CashMovement deposit;
  deposit.kind = "Deposit";
  deposit.cashAccountId = cashAccountId_;
  deposit.clientRequestId = uuid::v7();
  deposit.date = today;
  deposit.amount = Decimal::parse("5000");
  run(ledger_->recordCashMovement(b, deposit));
  run(ledger_->recordOffset(
      b, OffsetBodyArgs{customer, today, Decimal::parse("500"), "Netting", uuid::v7()}));

  // The supplier is paid part of the purchase.
  payment(supplier, purchaseId, "1000", PartyKind::supplier);

  // The item's price changes; a customer made by mistake is archived.
  const auto items = run(ledger_->items(b));
  ASSERT_EQ(items.size(), 1u);
  item.salePrice = Decimal::parse("1550");
  run(ledger_->saveItem(b, item, uuid::v7(), items[0]));
  const std::string mistake = newParty("Duplicate entry");
  run(ledger_->archiveParty(b, PartyKind::customer, mistake));

  const std::int64_t queued = outstanding();
  EXPECT_EQ(queued, 14);
  const SyncReport report = reconnect();
  EXPECT_FALSE(report.errorCode) << report.errorCode.value_or("");
  EXPECT_EQ(report.pushed, queued) << "offline: " << report.offline;
  EXPECT_TRUE(issues().empty());

  expectDeviceEqualsServer();
  const Books device = deviceBooks();
  // Invoice, its payment now, purchase, income, expense, deposit, offset, supplier payment and
  // the supplier's opening entry.
  EXPECT_EQ(device.transactions.size(), 9u);
  EXPECT_EQ(device.items.size(), 1u);
  EXPECT_EQ(device.documents.size(), 2u + 3u + 5u);
}

TEST_F(OfflineSaleEndToEndTest, ItemEditedOnBothSidesIsSentAgainWithTheServersNewestVersion) {
  // The item is on the server and the device.
  const std::string b = businessId_;
  const std::string itemId = uuid::v7();
  ItemInput item;
  item.name = "Green tea";
  item.kind = "Goods";
  item.salePrice = Decimal::parse("90");
  item.priceCurrencyCode = "AFN";
  item.categoryId = incomeCategoryId_;
  run(ledger_->saveItem(b, item, itemId, std::nullopt));
  ASSERT_EQ(reconnect().pushed, 1);
  const auto version = [this, itemId] {
    return job([itemId](Sql& sql) {
      return sql.selectSingle("SELECT server_row_version FROM ledger_items WHERE id = ?", {itemId})
          .optionalText("server_row_version");
    });
  };
  ASSERT_EQ(version(), "1");

  // Another device changes the name on the server; this one changes the price offline.
  books_.write(b, [=](Sql& sql, LocalPostingEngine& engine) {
    ItemInput renamed = item;
    renamed.name = "Green tea, 1 kg";
    engine.updateItem(sql, b, itemId, renamed);
    sql.execute("UPDATE ledger_items SET server_row_version = '2' WHERE id = ?", {itemId});
  });
  ItemInput repriced = item;
  repriced.salePrice = Decimal::parse("95");
  const auto items = run(ledger_->items(b));
  ASSERT_EQ(items.size(), 1u);
  run(ledger_->saveItem(b, repriced, uuid::v7(), items[0]));
  reconnect();
  auto conflicts = issues();
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0].status, SyncStatus::conflict);
  EXPECT_EQ(version(), "2");  // the server's record replaced the local one

  // "Send my version" goes with the version the server holds now, and is applied.
  run(engine_.sendMineAgain(conflicts[0].id));
  const SyncReport report = reconnect();
  EXPECT_EQ(report.pushed, 1);
  EXPECT_TRUE(issues().empty());
  EXPECT_EQ(version(), "3");
  const Json server = *books_.record(b, "Item", itemId);
  EXPECT_EQ(server["salePrice"], "95");
  expectDeviceEqualsServer();
}

}  // namespace
