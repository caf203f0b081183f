/*
 * Sets up a fresh migrated database file and an engine over it for each test, and gives the tests
 * short ways to prepare rows and read results back. Businesses and child accounts go through the
 * engine, while parties, cash account rows and mode changes are written straight to the tables and
 * so skip its checks. The read helpers query the same connection, so they see what the engine has
 * just stored. SetUp must have run before any of them, because the connection and the engine do
 * not exist earlier.
 */
#include "engine_fixture.h"

#include "platform/uuid.h"

namespace quenvar::testing {

std::chrono::year_month_day ymd(int year, unsigned month, unsigned day) {
  return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                     std::chrono::day{day}};
}

// Catches only the ledger's own refusal, so any other exception fails the test under its real
// type. When nothing is thrown, the placeholder lets the caller's comparisons run and fail as
// well.
LocalLedgerException refusalOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const LocalLedgerException& refusal) {
    return refusal;
  }
  ADD_FAILURE() << "no refusal";
  return LocalLedgerException("none", "none");
}

void EngineTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  sql_ = std::make_unique<Sql>(dir_.filePath("ledger.sqlite").toStdString());
  // The schema must exist before the engine is used. The engine follows later changes to clock_,
  // which lets a test set the date after SetUp.
  AppDatabase::migrate(*sql_);
  engine_ = std::make_unique<TestEngine>(tables_, clock_);
}

std::string EngineTest::newBusiness(const std::string& base, int startMonth,
                                    const std::optional<std::string>& language) {
  return engine().createBusiness(sql(), "Shop", base, startMonth, language);
}

// Changes only the stored mode, so one business can be tried both as "local" and as "cloud" with
// the same accounts.
void EngineTest::setMode(const std::string& businessId, const std::string& mode) {
  sql().execute("UPDATE ledger_businesses SET mode = ? WHERE id = ?", {mode, businessId});
}

std::string EngineTest::addParty(const std::string& businessId, LocalPartyKind kind,
                                 const std::string& currency, bool archived) {
  std::string id = uuid::v4();
  auto now = DateTime::fromTimePoint(clock_.now());
  // The full id is part of the party code, so parties of the same kind never share one.
  auto values = LedgerPartiesCompanion::insert(id, businessId, std::string(storedKind(kind)),
                                               std::string(codePrefix(kind)) + "-" + id,
                                               "Party " + id.substr(0, 4), currency, now, now);
  values.isArchived = archived;
  tables_.ledgerParties().insert(sql(), values);
  return id;
}

std::string EngineTest::addCashAccount(const std::string& businessId, const std::string& currency,
                                       const std::string& kind, bool active) {
  // The ledger account is made first because the cash account row needs its id. Any kind other
  // than "Bank" goes below 1100.
  auto account = engine().createChildAccount(sql(), businessId, kind == "Bank" ? "1200" : "1100",
                                             kind + " " + currency, currency);
  std::string id = uuid::v7();
  auto values = LedgerCashAccountsCompanion::insert(id, businessId, kind + " " + currency, kind,
                                                    currency, account.id);
  values.isActive = active;
  tables_.ledgerCashAccounts().insert(sql(), values);
  return id;
}

// Finds the seeded box by code 1101; boxes added later get higher codes.
std::string EngineTest::cashBoxId(const std::string& businessId) {
  return sql()
      .selectSingle(
          "SELECT c.id FROM ledger_cash_accounts c JOIN ledger_accounts a ON a.id = "
          "c.ledger_account_id WHERE c.business_id = ? AND a.code = '1101'",
          {businessId})
      .text("id");
}

// Matches the stored name exactly, so an English name finds nothing in a business seeded in
// another language.
std::string EngineTest::categoryId(const std::string& businessId, const std::string& name) {
  return sql()
      .selectSingle("SELECT id FROM ledger_categories WHERE business_id = ? AND name = ?",
                    {businessId, name})
      .text("id");
}

LedgerTransaction EngineTest::transaction(const std::string& id) {
  return tables_.ledgerTransactions().selectSingle(
      sql(), tables_.ledgerTransactions().equals({{"id", id}}));
}

// Ordered by line number, so tests can address a line by its position.
std::vector<LedgerLine> EngineTest::linesOf(const std::string& transactionId) {
  return tables_.ledgerLines().select(
      sql(), tables_.ledgerLines().equals({{"transaction_id", transactionId}}), "line_number");
}

std::string EngineTest::codeOf(const std::string& accountId) {
  return sql()
      .selectSingle("SELECT code FROM ledger_accounts WHERE id = ?", {accountId})
      .text("code");
}

// A table name cannot be bound as a parameter, hence the joined text. The count covers all
// businesses in the database.
std::int64_t EngineTest::count(const std::string& table) {
  // The table names come from the tests themselves.
  return sql().selectSingle("SELECT COUNT(*) AS n FROM " + table).integer("n");
}

MoneyInput EngineTest::money(const char* amount) {
  MoneyInput input;
  input.date = ymd(2024, 5, 10);
  input.amount = dec(amount);
  // The counter makes each id new. With a repeated id, the engine would take the request for one
  // it has already posted.
  input.clientRequestId = "request-" + std::to_string(++requests_);
  return input;
}

}  // namespace quenvar::testing
