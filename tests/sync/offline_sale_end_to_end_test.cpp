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

  std::string newCustomer(const std::string& name, std::optional<Decimal> opening = std::nullopt,
                          LocalPartyKind kind = LocalPartyKind::customer) {
    const std::string id = uuid::v7();
    const bool customer = kind == LocalPartyKind::customer;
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
        customer ? "Customer" : "Supplier", customer ? "customer.create" : "supplier.create",
        [=](Sql& s, LocalPostingEngine& engine) {
          return engine.createParty(s, businessId, kind, id, input);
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
    const std::string businessId = businessId_;
    return offline(
        "FinancialTransaction", "transaction.invoice",
        [=](Sql& s, LocalPostingEngine& engine) {
          return engine.recordInvoice(s, businessId, input);
        },
        [=](const std::string&) { return invoiceBody(input); });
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
  LocalPostingEngine device_;
  std::string businessId_;
  std::string incomeCategoryId_;
  std::string cashAccountId_;
  std::string expenseCategoryId_;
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
  const std::string invoiceId = invoice(customer, day(2024, 12, 31), "60", "20");
  EXPECT_EQ(deviceBooks().transactions.size(), 3u);  // the sale, the invoice and its payment now
  const SyncReport report = run(engine_.syncNow(businessId_));
  EXPECT_EQ(report.pushed, 0);
  const auto issues =
      job([this](Sql& sql) { return SyncQueueRepository::issues(sql, businessId_); });
  ASSERT_EQ(issues.size(), 2u);
  std::set<std::string> refused;
  for (const auto& issue : issues) {
    refused.insert(issue.entityId);
    EXPECT_EQ(issue.status, SyncStatus::rejected);
    EXPECT_EQ(issue.lastError,
              "period_closed: The fiscal year FY 2024 is closed. Post in an open period.");
  }
  EXPECT_EQ(refused, (std::set<std::string>{saleId, invoiceId}));
  EXPECT_TRUE(serverBooks().transactions.empty());

  // The user keeps the server's version: what the refused changes posted on the device goes,
  // the invoice's payment now with it, and the books are the server's again.
  for (const auto& issue : issues) run(engine_.keepServerVersion(issue.id));
  EXPECT_TRUE(deviceBooks().transactions.empty());
  expectDeviceEqualsServer();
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

TEST_F(OfflineSaleEndToEndTest, EveryKindOfChangeMadeOfflineEndsEqualOnBothSides) {
  const std::string b = businessId_;
  const std::string income = incomeCategoryId_;
  const std::string expense = expenseCategoryId_;
  const std::string cash = cashAccountId_;
  const auto today = day(2025, 3, 1);
  fake_.failPushes(1, Reply::dropped());

  const std::string customer = newCustomer("Nasir Ahmadi");
  const std::string supplier =
      newCustomer("Ariana Wholesale", Decimal::parse("400"), LocalPartyKind::supplier);
  offline(
      "Customer", "customer.link",
      [=](Sql& s, LocalPostingEngine& engine) {
        engine.linkParties(s, b, customer, supplier);
        return customer;
      },
      [=](const std::string&) { return linkBody(supplier); });

  const std::string itemId = uuid::v7();
  ItemInput item;
  item.name = "Rice sack";
  item.kind = "Goods";
  item.unit = "sack";
  item.code = "RICE-50";
  item.salePrice = Decimal::parse("1500");
  item.priceCurrencyCode = "AFN";
  item.categoryId = income;
  item.cost = Decimal::parse("1200.25");
  offline(
      "Item", "item.create",
      [=](Sql& s, LocalPostingEngine& engine) { return engine.createItem(s, b, item, itemId); },
      [=](const std::string& id) { return itemBody(item, id); });

  // An invoice with a discount, tax and a payment now.
  InvoiceInput invoice;
  invoice.date = today;
  InvoiceLineInput line;
  line.description = "Rice sack";
  line.quantity = Decimal::parse("3");
  line.unitPrice = Decimal::parse("1500");
  line.itemId = itemId;
  line.unit = "sack";
  line.discount = Decimal::parse("50");
  invoice.lines = {line};
  invoice.customerId = customer;
  invoice.cashAccountId = cash;
  invoice.discount = Decimal::parse("100");
  invoice.taxRate = Decimal::parse("5");
  invoice.paidAmount = Decimal::parse("1000");
  invoice.paymentRequestId = uuid::v7();
  invoice.clientRequestId = uuid::v7();
  const std::string invoiceId = offline(
      "FinancialTransaction", "transaction.invoice",
      [=](Sql& s, LocalPostingEngine& engine) { return engine.recordInvoice(s, b, invoice); },
      [=](const std::string&) { return invoiceBody(invoice); });
  EXPECT_EQ(invoiceId, *invoice.clientRequestId);

  // A purchase on account, cash income and expense.
  const auto operation = [&](const char* name, MoneyInput input) {
    input.date = today;
    input.clientRequestId = uuid::v7();
    OperationBodyArgs body;
    body.date = input.date;
    body.amount = input.amount;
    body.categoryId = input.categoryId;
    body.cashAccountId = input.cashAccountId;
    body.supplierId = input.supplierId;
    body.clientRequestId = *input.clientRequestId;
    const std::string op = name;
    return offline(
        "FinancialTransaction", "transaction." + op,
        [=](Sql& s, LocalPostingEngine& engine) {
          if (op == "purchase") return engine.recordPurchase(s, b, input);
          if (op == "income") return engine.recordIncome(s, b, input);
          return engine.recordExpense(s, b, input);
        },
        [=](const std::string&) { return operationBody(body); });
  };
  MoneyInput purchase;
  purchase.amount = Decimal::parse("2000");
  purchase.categoryId = expense;
  purchase.supplierId = supplier;
  const std::string purchaseId = operation("purchase", purchase);
  MoneyInput cashIncome;
  cashIncome.amount = Decimal::parse("300");
  cashIncome.categoryId = income;
  cashIncome.cashAccountId = cash;
  operation("income", cashIncome);
  MoneyInput cashExpense;
  cashExpense.amount = Decimal::parse("120.75");
  cashExpense.categoryId = expense;
  cashExpense.cashAccountId = cash;
  operation("expense", cashExpense);

  // The owner puts money in; the customer's debt is set off against the supplier's.
  CashMovement deposit;
  deposit.kind = "Deposit";
  deposit.cashAccountId = cash;
  deposit.clientRequestId = uuid::v7();
  deposit.date = today;
  deposit.amount = Decimal::parse("5000");
  offline(
      "FinancialTransaction", "transaction.cashMovement",
      [=](Sql& s, LocalPostingEngine& engine) { return engine.recordCashMovement(s, b, deposit); },
      [=](const std::string&) { return cashMovementBody(deposit); });
  OffsetBodyArgs offset{customer, today, Decimal::parse("500"), "Netting", uuid::v7()};
  offline(
      "FinancialTransaction", "transaction.offset",
      [=](Sql& s, LocalPostingEngine& engine) { return engine.recordOffset(s, b, offset); },
      [=](const std::string&) { return offsetBody(offset); });

  // The supplier is paid part of the purchase.
  PaymentInput paid;
  paid.date = today;
  paid.partyId = supplier;
  paid.cashAccountId = cash;
  paid.amount = Decimal::parse("1000");
  paid.allocations = {{purchaseId, Decimal::parse("1000")}};
  paid.clientRequestId = uuid::v7();
  PaymentBodyArgs paidBody{today,
                           paid.amount,
                           cash,
                           supplier,
                           std::nullopt,
                           std::nullopt,
                           {{purchaseId, Decimal::parse("1000")}},
                           *paid.clientRequestId};
  offline(
      "FinancialTransaction", "transaction.supplierPayment",
      [=](Sql& s, LocalPostingEngine& engine) { return engine.recordSupplierPayment(s, b, paid); },
      [=](const std::string&) { return paymentBody(paidBody); });

  // The item's price changes; a customer made by mistake is archived.
  item.salePrice = Decimal::parse("1550");
  offline(
      "Item", "item.update",
      [=](Sql& s, LocalPostingEngine& engine) {
        engine.updateItem(s, b, itemId, item);
        return itemId;
      },
      [=](const std::string&) { return itemBody(item); });
  const std::string mistake = newCustomer("Duplicate entry");
  offline(
      "Customer", "customer.archive",
      [=](Sql& s, LocalPostingEngine& engine) {
        engine.archiveParty(s, b, mistake);
        return mistake;
      },
      [=](const std::string&) { return Json::object(); });

  const std::int64_t queued = outstanding();
  EXPECT_EQ(queued, 14);
  EXPECT_TRUE(run(engine_.syncNow(businessId_)).offline);
  clock_.advance(10min);
  const SyncReport report = run(engine_.syncNow(businessId_));
  EXPECT_FALSE(report.errorCode) << report.errorCode.value_or("");
  EXPECT_EQ(report.pushed, queued);
  EXPECT_TRUE(job([b](Sql& sql) { return SyncQueueRepository::issues(sql, b); }).empty());

  expectDeviceEqualsServer();
  const Books device = deviceBooks();
  // Invoice, its payment now, purchase, income, expense, deposit, offset, supplier payment and
  // the supplier's opening entry.
  EXPECT_EQ(device.transactions.size(), 9u);
  EXPECT_EQ(device.items.size(), 1u);
  EXPECT_EQ(device.documents.size(), 2u + 3u + 5u);
}

}  // namespace

namespace {

TEST_F(OfflineSaleEndToEndTest, ItemEditedOnBothSidesIsSentAgainWithTheServersNewestVersion) {
  // The item is on the server and the device.
  const std::string itemId = uuid::v7();
  ItemInput item;
  item.name = "Green tea";
  item.kind = "Goods";
  item.salePrice = Decimal::parse("90");
  item.priceCurrencyCode = "AFN";
  item.categoryId = incomeCategoryId_;
  const std::string b = businessId_;
  offline(
      "Item", "item.create",
      [=](Sql& s, LocalPostingEngine& engine) { return engine.createItem(s, b, item, itemId); },
      [=](const std::string& id) { return itemBody(item, id); });
  ASSERT_EQ(run(engine_.syncNow(b)).pushed, 1);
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
  const auto editOffline = [&](const ItemInput& input) {
    offline(
        "Item", "item.update",
        [=](Sql& s, LocalPostingEngine& engine) {
          engine.updateItem(s, b, itemId, input);
          return itemId;
        },
        [=](const std::string&) { return itemBody(input, std::nullopt, std::string("1")); });
  };
  editOffline(repriced);
  run(engine_.syncNow(b));
  auto issues = job([b](Sql& sql) { return SyncQueueRepository::issues(sql, b); });
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].status, SyncStatus::conflict);
  EXPECT_EQ(version(), "2");  // the server's record replaced the local one

  // "Send my version" goes with the version the server holds now, and is applied.
  run(engine_.sendMineAgain(issues[0].id));
  const SyncReport report = run(engine_.syncNow(b));
  EXPECT_EQ(report.pushed, 1);
  EXPECT_TRUE(job([b](Sql& sql) { return SyncQueueRepository::issues(sql, b); }).empty());
  EXPECT_EQ(version(), "3");
  const Json server = *books_.record(b, "Item", itemId);
  EXPECT_EQ(server["salePrice"], "95");
  expectDeviceEqualsServer();
}

}  // namespace
