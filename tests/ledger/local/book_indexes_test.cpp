// Every index of the book file earns its place. A small book is written and read through the
// application's own code (the posting engine, the ledger reader, the replica writer, the upload of
// a device book, the rebuild of the stored figures), every statement it runs is captured from the
// connection, and each index of the schema is looked for in the query plans of those statements
// and of the triggers' statements. An index that no plan uses is kept only when it enforces
// uniqueness or backs a foreign key (SQLite looks the referring rows up by it when a referred row
// goes); any other fails the test by its name, with the whole table of which statement uses which
// index in the message.
//
// The same plans show how each statement reaches the book's rows: a statement that picks out a
// party, an account or a day must never walk every transaction or line of the business (a loop of
// its plan over ledger_transactions or ledger_lines by the business alone, or over the whole
// table), since on a large book that is a million steps, each with a lookup of its own. The plans
// are taken twice: as the application's files have them, without statistics (SQLite guesses the
// sizes of the tables and of each key), and with statistics that describe a file of many small
// businesses whose parties and accounts have many lines, which lead the planner towards starting
// from the business's transactions wherever a statement leaves it the choice.
#include "engine_fixture.h"

#include "books/migration_uploader.h"
#include "database/derived_tables.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/local_ledger_reader.h"
#include "sync/replica_writer.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quenvar::testing {
namespace {

using Json = nlohmann::ordered_json;

// The statements a connection runs while it lives, as their texts (placeholders, never values).
// The statements of trigger programs are reported apart by SQLite and are left out here.
class StatementLog {
 public:
  explicit StatementLog(Sql& sql) : sql_(sql) {
    sqlite3_trace_v2(sql_.handle(), SQLITE_TRACE_STMT, &StatementLog::traced, this);
  }
  ~StatementLog() { sqlite3_trace_v2(sql_.handle(), 0, nullptr, nullptr); }
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;

  const std::set<std::string>& statements() const { return statements_; }

 private:
  static int traced(unsigned, void* self, void* statement, void* text) {
    if (text && std::string_view(static_cast<const char*>(text)).starts_with("--")) return 0;
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement))) {
      static_cast<StatementLog*>(self)->statements_.insert(sql);
    }
    return 0;
  }

  Sql& sql_;
  std::set<std::string> statements_;
};

// The lines of the query plan of a statement, outer loops first (none when it is no query SQLite
// can plan here, such as a CREATE of an object that exists).
std::vector<std::string> planOf(Sql& sql, const std::string& statement) {
  std::vector<std::string> out;
  sqlite3_stmt* plan = nullptr;
  const std::string text = "EXPLAIN QUERY PLAN " + statement;
  if (sqlite3_prepare_v2(sql.handle(), text.c_str(), -1, &plan, nullptr) == SQLITE_OK) {
    while (sqlite3_step(plan) == SQLITE_ROW) {
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    }
  }
  sqlite3_finalize(plan);
  return out;
}

// The indexes named by the query plan of a statement.
std::set<std::string> indexesInPlan(Sql& sql, const std::string& statement) {
  std::set<std::string> out;
  static const std::regex used(R"(USING (?:COVERING )?INDEX (\w+))");
  for (const std::string& detail : planOf(sql, statement)) {
    for (std::sregex_iterator it(detail.begin(), detail.end(), used), end; it != end; ++it) {
      out.insert((*it)[1]);
    }
  }
  return out;
}

// Whether a statement picks out a party, an account, a day or the reversals of a transaction: a
// comparison of such a column (customer_id, supplier_id, party_id, cash_account_id, account_id,
// date, reversal_of_id, also in a row value).
bool picksPartyAccountOrDay(const std::string& statement) {
  static const std::regex picked(
      R"(\b\w*(?:customer|supplier|party|account|reversal_of)_id\s*\)?\s*(?:[=<>]|IN\b|BETWEEN\b)|)"
      R"(\bdate\s*\)?\s*(?:[=<>]|IN\b|BETWEEN\b))",
      std::regex::icase);
  return std::regex_search(statement, picked);
}

// The names under which a statement reads the book's transactions and lines: their aliases, or
// the tables' own names.
std::set<std::string> namesOfBookRows(const std::string& statement) {
  static const std::regex named(R"(\b(ledger_transactions|ledger_lines)\b(?:\s+(?:AS\s+)?(\w+))?)",
                                std::regex::icase);
  static const std::set<std::string> keywords = {
      "on",    "where", "join", "cross",  "left",  "inner",   "indexed", "group", "order",
      "limit", "using", "set",  "values", "union", "natural", "and",     "or",    "as"};
  std::set<std::string> out;
  for (std::sregex_iterator it(statement.begin(), statement.end(), named), end; it != end; ++it) {
    out.insert((*it)[1]);
    if ((*it)[2].matched) {
      std::string alias = (*it)[2];
      std::string lower = alias;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!keywords.count(lower)) out.insert(alias);
    }
  }
  return out;
}

// The lines of a statement's plan that walk every transaction or line of a business: a scan of
// either table (or of a whole index of it), or a search of it by the business alone. Only for a
// statement that picks out a party, an account or a day, and does not name the index it reads
// (INDEXED BY: a walk it chose for a reason of its own, such as an account in most of the
// business's transactions).
std::vector<std::string> walksOfTheBusiness(Sql& sql, const std::string& statement) {
  std::vector<std::string> out;
  if (!picksPartyAccountOrDay(statement) || statement.find("INDEXED BY") != std::string::npos) {
    return out;
  }
  const std::set<std::string> names = namesOfBookRows(statement);
  if (names.empty()) return out;
  static const std::regex loop(R"(^(SCAN|SEARCH)(?: TABLE)? (\w+)(?: AS (\w+))?(.*)$)");
  static const std::regex byBusinessAlone(R"(\(business_id=\?\)$)");
  for (const std::string& detail : planOf(sql, statement)) {
    std::smatch m;
    if (!std::regex_match(detail, m, loop)) continue;
    const std::string name = m[3].matched ? m[3].str() : m[2].str();
    if (!names.count(name)) continue;
    if (m[1] == "SCAN" || std::regex_search(m[4].str(), byBusinessAlone)) out.push_back(detail);
  }
  return out;
}

// Statistics (sqlite_stat1) that describe a file of many small businesses whose parties and
// accounts have many lines each: a business's transactions look few, a party's lines many.
void describeManySmallBusinesses(Sql& sql) {
  sql.execute("ANALYZE");
  sql.execute("DELETE FROM sqlite_stat1");
  const std::vector<std::pair<std::string, std::string>> stats = {
      {"ledger_transactions_business_request", "1000000 10 1"},
      {"ledger_transactions_business_date", "1000000 10 2 1"},
      {"ledger_transactions_statement", "1000000 1 1 1 1 1 1 1 1"},
      {"sqlite_autoindex_ledger_transactions_1", "1000000 1"},
      {"ledger_lines_business_customer", "1000000 100000 50000 50000 2 1 1 1 1"},
      {"ledger_lines_business_supplier", "1000000 100000 50000 50000 2 1 1 1 1"},
      {"ledger_lines_account", "2000000 50000"},
      {"sqlite_autoindex_ledger_lines_1", "2000000 1"},
      {"sqlite_autoindex_ledger_lines_2", "2000000 2 1"},
  };
  for (const auto& [index, stat] : stats) {
    sql.execute(
        "INSERT INTO sqlite_stat1 (tbl, idx, stat) SELECT tbl_name, name, ? FROM sqlite_master "
        "WHERE type = 'index' AND name = ?",
        {stat, index});
  }
  sql.execute("ANALYZE sqlite_schema");  // the planner reads the statistics again
}

// The statements of every trigger's program, with the row's values (new.x, old.x) as
// placeholders, each with the trigger's name.
std::vector<std::pair<std::string, std::string>> triggerStatements(Sql& sql) {
  std::vector<std::pair<std::string, std::string>> out;
  static const std::regex rowValue(R"(\b(?:new|old)\.\w+)");
  for (const SqlRow& row :
       sql.select("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")) {
    const std::string definition = row.text("sql");
    const auto begin = definition.find(" BEGIN ");
    const auto end = definition.rfind("END");
    if (begin == std::string::npos || end == std::string::npos || end < begin) continue;
    std::stringstream body(std::regex_replace(definition.substr(begin + 7, end - begin - 7),
                                              rowValue, std::string("?")));
    for (std::string statement; std::getline(body, statement, ';');) {
      if (statement.find_first_not_of(" \n") != std::string::npos) {
        out.emplace_back(row.text("name"), statement);
      }
    }
  }
  return out;
}

struct IndexUse {
  std::string table;
  std::string columns;
  std::vector<std::string> statements;  // the statements whose plans use it
  std::string constraint;               // why it stays without a use: uniqueness, a foreign key
};

std::string shortened(const std::string& statement) {
  constexpr std::size_t kShown = 110;
  return statement.size() <= kShown ? statement : statement.substr(0, kShown) + " ...";
}

// Every index of the file with its table, columns and what keeps it.
std::map<std::string, IndexUse> indexesOf(Sql& sql) {
  std::map<std::string, IndexUse> out;
  for (const SqlRow& index :
       sql.select("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'")) {
    IndexUse use;
    const std::string name = index.text("name");
    use.table = index.text("tbl_name");
    std::vector<std::string> columns;
    for (const SqlRow& column :
         sql.select("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {name})) {
      columns.push_back(column.optionalText("name").value_or("<expression>"));
    }
    for (const auto& column : columns) use.columns += (use.columns.empty() ? "" : ", ") + column;
    const auto listed =
        sql.selectSingle("SELECT \"unique\" AS u, origin FROM pragma_index_list(?) WHERE name = ?",
                         {use.table, name});
    if (listed.integer("u") != 0) {
      use.constraint = listed.text("origin") == "pk" ? "the table's key (unique)" : "unique";
    }
    // A foreign key whose referring columns lead the index: deleting or changing a referred row
    // finds the rows that refer to it by this index.
    for (const SqlRow& key : sql.select(
             "SELECT \"from\" AS c, \"table\" AS t FROM pragma_foreign_key_list(?)", {use.table})) {
      if (!columns.empty() && columns.front() == key.text("c") && use.constraint.empty()) {
        use.constraint = "foreign key " + key.text("c") + " -> " + key.text("t");
      }
    }
    out.emplace(name, std::move(use));
  }
  return out;
}

class BookIndexesTest : public EngineTest {
 protected:
  // A book with every kind of posting, read by every reader, as the application writes and
  // reads it; every statement the connection runs meanwhile is in `log`.
  void exerciseTheBook() {
    const std::string business = newBusiness();
    engine().setRate(sql(), business, "USD", ymd(2024, 5, 1), dec("70"));
    const auto party = [&](LocalPartyKind kind, const char* name, const char* currency) {
      PartyInput in;
      in.name = name;
      in.currencyCode = currency;
      in.phone = "0700 123 456";
      return engine().createParty(sql(), business, kind, "party-" + std::to_string(++requests_),
                                  in);
    };
    const std::string customer = party(LocalPartyKind::customer, "Karim", "AFN");
    const std::string dollarCustomer = party(LocalPartyKind::customer, "Dollar", "USD");
    const std::string supplier = party(LocalPartyKind::supplier, "Mill", "AFN");
    engine().linkParties(sql(), business, customer, supplier);
    const std::string sales = categoryId(business, "Sales");
    const std::string cash = cashBoxId(business);
    const std::string bank = engine().createCashAccount(
        sql(), business, LocalCashAccountInput{"Bank", "Bank", "AFN", std::nullopt, std::nullopt});
    ItemInput item;
    item.name = "Ticket";
    item.kind = "Service";
    item.salePrice = dec("100");
    item.priceCurrencyCode = "AFN";
    item.categoryId = sales;
    const std::string itemId = engine().createItem(sql(), business, item, "item-1");

    MoneyInput sale = money("100");
    sale.customerId = customer;
    sale.categoryId = sales;
    const std::string saleId = engine().recordSale(sql(), business, sale);
    engine().recordSale(sql(), business, sale);  // the same request again
    MoneyInput dollarSale = money("10");
    dollarSale.customerId = dollarCustomer;
    dollarSale.categoryId = sales;
    engine().recordSale(sql(), business, dollarSale);
    MoneyInput purchase = money("60");
    purchase.supplierId = supplier;
    purchase.categoryId = categoryId(business, "Purchases");
    const std::string purchaseId = engine().recordPurchase(sql(), business, purchase);
    MoneyInput expense = money("5");
    expense.categoryId = categoryId(business, "Rent");
    expense.cashAccountId = cash;
    engine().recordExpense(sql(), business, expense);

    PaymentInput receipt;
    receipt.date = ymd(2024, 5, 11);
    receipt.partyId = customer;
    receipt.cashAccountId = cash;
    receipt.amount = dec("40");
    receipt.allocations = {{saleId, dec("40")}};
    receipt.clientRequestId = "receipt-1";
    const std::string receiptId = engine().recordCustomerPayment(sql(), business, receipt);
    PaymentInput payout = receipt;
    payout.partyId = supplier;
    payout.allocations = {{purchaseId, dec("10")}};
    payout.amount = dec("10");
    payout.clientRequestId = "payout-1";
    engine().recordSupplierPayment(sql(), business, payout);
    OffsetBodyArgs offset;
    offset.customerId = customer;
    offset.date = ymd(2024, 5, 12);
    offset.amount = dec("20");
    offset.clientRequestId = "offset-1";
    engine().recordOffset(sql(), business, offset);
    CashMovement transfer;
    transfer.kind = "Transfer";
    transfer.cashAccountId = cash;
    transfer.toCashAccountId = bank;
    transfer.date = ymd(2024, 5, 12);
    transfer.amount = dec("15");
    transfer.clientRequestId = "transfer-1";
    const std::string transferId = engine().recordCashMovement(sql(), business, transfer);
    engine().reverse(sql(), business, transferId, std::nullopt);

    InvoiceInput invoice;
    invoice.date = ymd(2024, 5, 13);
    InvoiceLineInput line;
    line.itemId = itemId;
    line.description = "Kabul - Dubai";
    line.quantity = dec("2");
    line.unitPrice = dec("500");
    line.categoryId = sales;
    line.passenger = "A. Karimi";
    invoice.lines = {line};
    invoice.customerId = customer;
    invoice.cashAccountId = cash;
    invoice.paidAmount = dec("200");
    invoice.clientRequestId = "invoice-1";
    invoice.paymentRequestId = "invoice-payment-1";
    const std::string invoiceId = engine().recordInvoice(sql(), business, invoice);

    // The readers.
    LocalLedgerReader reader(
        nullptr, std::shared_ptr<LocalPostingEngine>(std::shared_ptr<void>{}, engine_.get()));
    for (PartyKind kind : {PartyKind::customer, PartyKind::supplier}) {
      reader.parties(sql(), business, kind, 50, {});
      PartyListFilter filter;
      filter.search = "Kar";
      filter.outstandingOnly = true;
      reader.parties(sql(), business, kind, 50, filter);
    }
    reader.party(sql(), business, PartyKind::customer, customer);
    reader.party(sql(), business, PartyKind::supplier, supplier);
    reader.partyLedger(sql(), business, PartyKind::customer, customer);
    reader.partyLedger(sql(), business, PartyKind::supplier, supplier);
    StatementPageQuery page;
    page.pageSize = 2;
    reader.partyLedgerPage(sql(), business, PartyKind::customer, customer, page);
    page.before = receiptId;
    reader.partyLedgerPage(sql(), business, PartyKind::customer, customer, page);
    page.before.reset();
    page.offset = 1;
    reader.partyLedgerPage(sql(), business, PartyKind::customer, customer, page);
    reader.openItems(sql(), business, PartyKind::customer, customer);
    reader.openItems(sql(), business, PartyKind::supplier, supplier);
    engine().partyBalance(sql(), business, LocalPartyKind::customer, customer);
    reader.cashLedger(sql(), business, cash);
    // A page of a busy account (the cash box) and of a quiet one (the bank), then again after a
    // posting, which takes the new lines into the kept order.
    StatementPageQuery cashPage;
    cashPage.pageSize = 2;
    for (const std::string& account : {cash, bank})
      reader.cashLedgerPage(sql(), business, account, cashPage);
    MoneyInput laterExpense = money("7");
    laterExpense.categoryId = expense.categoryId;
    laterExpense.cashAccountId = cash;
    engine().recordExpense(sql(), business, laterExpense);
    for (const std::string& account : {cash, bank})
      reader.cashLedgerPage(sql(), business, account, cashPage);
    reader.cashAccounts(sql(), business);
    TransactionsQueryArgs list;
    const auto first = reader.transactions(sql(), business, list);
    list.after = first.items.front().id;
    reader.transactions(sql(), business, list);
    list.after.reset();
    list.page = 2;
    list.pageSize = 3;
    reader.transactions(sql(), business, list);
    TransactionsQueryArgs filtered;
    filtered.type = "Sale";
    filtered.from = ymd(2024, 5, 1);
    filtered.to = ymd(2024, 5, 31);
    reader.transactions(sql(), business, filtered);
    for (const char* search : {"Kabul", "Karimi", "SAL", "1250"}) {
      TransactionsQueryArgs found;
      found.search = search;
      reader.transactions(sql(), business, found);
      found.page = 2;
      found.pageSize = 1;
      reader.transactions(sql(), business, found);
    }
    reader.transaction(sql(), business, invoiceId);
    reader.transaction(sql(), business, receiptId);
    reader.categories(sql(), business);
    reader.items(sql(), business);
    reader.itemSales(sql(), business, ymd(2024, 1, 1), ymd(2024, 12, 31));
    engine().trialBalance(sql(), business);

    // The upload of a device book to a server reads the whole book.
    MigrationUploader::localTotals(sql(), business);
    MigrationUploader::startRequest(sql(), business);
    MigrationUploader::masterRecords(sql(), business);
    MigrationUploader::transactionRecords(sql(), business);

    // A server business's replica: records written, rewritten and removed by the pull.
    const std::string server = "server-business";
    sql().execute(
        "INSERT INTO ledger_businesses (id, name, base_currency_code, mode, created_at) "
        "VALUES (?, 'Server shop', 'AFN', 'cloud', '2024-05-01T00:00:00.000Z')",
        {server});
    AppDatabase unused(":memory:");
    ReplicaWriter writer(unused, clock_);
    const auto change = [](const char* type, const char* id, Json data) {
      return Json{{"entityType", type}, {"entityId", id}, {"data", std::move(data)}};
    };
    Json account = {{"code", "1101"},   {"name", "Cash"},    {"type", "Asset"},
                    {"isGroup", false}, {"isSystem", false}, {"isActive", true}};
    Json replicaCustomer = {{"kind", "Customer"},
                            {"code", "CUS-1"},
                            {"name", "Server customer"},
                            {"currencyCode", "AFN"},
                            {"isArchived", false}};
    Json replicaSale = Json::parse(R"({"type": "Sale", "status": "Posted", "number": "S-1",
        "date": "2024-05-10", "currencyCode": "AFN", "exchangeRate": "1", "amount": "30",
        "customerId": "r-customer", "createdAt": "2024-05-10T08:00:00Z"})");
    replicaSale["lines"] = Json::array();
    for (int number : {1, 2}) {
      Json replicaLine = {{"lineNumber", number},
                          {"accountId", "r-account"},
                          {"currencyCode", "AFN"},
                          {"exchangeRate", "1"}};
      replicaLine[number == 1 ? "debit" : "credit"] = "30";
      replicaLine[number == 1 ? "foreignDebit" : "foreignCredit"] = "30";
      if (number == 1) replicaLine["customerId"] = "r-customer";
      replicaSale["lines"].push_back(replicaLine);
    }
    writer.applyPage(sql(), server,
                     Json::array({change("Account", "r-account", account),
                                  change("Customer", "r-customer", replicaCustomer),
                                  change("FinancialTransaction", "r-sale", replicaSale)}));
    writer.applyPage(sql(), server,
                     Json::array({change("FinancialTransaction", "r-sale", replicaSale)}));
    // The server's reversal of the sale, which takes the place of the device's own.
    Json replicaReversal = replicaSale;
    replicaReversal["type"] = "Reversal";
    replicaReversal["number"] = "REV-1";
    replicaReversal["reversalOfTransactionId"] = "r-sale";
    for (Json& reversed : replicaReversal["lines"]) {
      const bool debit = reversed.contains("debit");
      reversed[debit ? "credit" : "debit"] = "30";
      reversed[debit ? "foreignCredit" : "foreignDebit"] = "30";
      reversed.erase(debit ? "debit" : "credit");
      reversed.erase(debit ? "foreignDebit" : "foreignCredit");
    }
    writer.applyPage(sql(), server,
                     Json::array({change("FinancialTransaction", "r-reversal", replicaReversal)}));
    writer.applyOne(sql(), server, "Customer", "r-customer", replicaCustomer);
    writer.applyPage(sql(), server,
                     Json::array({change("FinancialTransaction", "r-reversal", nullptr),
                                  change("FinancialTransaction", "r-sale", nullptr)}));
    ReplicaWriter::pendingEntityIds(sql(), server);

    // The stored figures made again from the rows, as the first open of an older book does.
    rebuildDerivedTables(sql());
  }
};

TEST_F(BookIndexesTest, EveryIndexIsUsedByAQueryOrEnforcesAConstraint) {
  std::set<std::string> statements;
  {
    StatementLog log(sql());
    exerciseTheBook();
    statements = log.statements();
  }
  ASSERT_GT(statements.size(), 100u) << "the book was hardly read";

  std::map<std::string, IndexUse> indexes = indexesOf(sql());
  for (const std::string& statement : statements) {
    for (const std::string& index : indexesInPlan(sql(), statement)) {
      if (auto it = indexes.find(index); it != indexes.end()) {
        it->second.statements.push_back(shortened(statement));
      }
    }
  }
  for (const auto& [trigger, statement] : triggerStatements(sql())) {
    for (const std::string& index : indexesInPlan(sql(), statement)) {
      if (auto it = indexes.find(index); it != indexes.end()) {
        it->second.statements.push_back("trigger " + trigger + ": " + shortened(statement));
      }
    }
  }

  std::string table;
  std::vector<std::string> unused;
  for (const auto& [name, use] : indexes) {
    table += name + " ON " + use.table + " (" + use.columns + ")";
    if (!use.constraint.empty()) table += " [" + use.constraint + "]";
    table += ": " + std::to_string(use.statements.size()) + " statement(s)\n";
    for (std::size_t i = 0; i < use.statements.size() && i < 3; ++i) {
      table += "    " + use.statements[i] + "\n";
    }
    if (use.statements.empty() && use.constraint.empty()) unused.push_back(name);
  }
  EXPECT_TRUE(unused.empty()) << "indexes no statement uses and no constraint needs: "
                              << ::testing::PrintToString(unused) << "\n"
                              << table;

  // The sums per account are read from the stored balances: no statement reads the lines of an
  // account for its amounts alone, and the lines' account index stays narrow.
  ASSERT_TRUE(indexes.count("ledger_lines_account")) << table;
  EXPECT_EQ(indexes.at("ledger_lines_account").columns, "account_id");
  EXPECT_FALSE(indexes.count("ledger_lines_business_account_amounts")) << table;
}

TEST_F(BookIndexesTest, NoStatementOfAPartyAnAccountOrADayWalksTheWholeBusiness) {
  std::set<std::string> statements;
  {
    StatementLog log(sql());
    exerciseTheBook();
    statements = log.statements();
  }
  for (const auto& [trigger, statement] : triggerStatements(sql())) statements.insert(statement);
  const std::size_t picking = static_cast<std::size_t>(
      std::count_if(statements.begin(), statements.end(), picksPartyAccountOrDay));
  ASSERT_GT(picking, 20u) << "hardly a statement of a party, an account or a day was run";

  const auto walks = [&](const char* planner) {
    std::string found;
    for (const std::string& statement : statements) {
      for (const std::string& loop : walksOfTheBusiness(sql(), statement)) {
        found += std::string(planner) + ": " + loop + "\n    in " + statement + "\n";
      }
    }
    return found;
  };
  const std::string guessed = walks("without statistics");
  describeManySmallBusinesses(sql());
  const std::string misled = walks("with statistics of many small businesses");
  EXPECT_TRUE(guessed.empty() && misled.empty())
      << "statements that walk every transaction of the business:\n"
      << guessed << misled;
}

}  // namespace
}  // namespace quenvar::testing
