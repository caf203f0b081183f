// Thousands of random valid operations in several currencies, each checked as it is posted: the
// new transaction balances in base and in its own currency, no earlier one changed, and the trial
// balance of its business sums to zero. Repeated requests return the first transaction and write
// nothing. The generator is seeded, so a failure repeats.
#include "engine_fixture.h"

#include "ledger/local/minor.h"
#include "platform/uuid.h"

#include <map>
#include <random>

namespace quenvar::testing {
namespace {

constexpr std::uint64_t kSeed = 0x5eed2024;
constexpr int kOperations = 1500;

struct Book {
  std::string id;
  std::string base;
  std::map<std::string, std::vector<std::string>> customers;  // by currency
  std::map<std::string, std::vector<std::string>> suppliers;
  std::map<std::string, std::string> cashAccounts;
  std::vector<std::string> income;
  std::vector<std::string> expense;
};

class PostingPropertyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Each posting still commits or rolls back on its own; keeping its journal in memory and not
    // syncing every commit to the disk only makes the test fast.
    sql().execute("PRAGMA synchronous = OFF");
  }

  Book makeBook(const std::string& base, int startMonth) {
    Book book;
    book.base = base;
    book.id = newBusiness(base, startMonth);
    for (const std::string currency : {"AFN", "USD", "EUR", "PKR", "IRR"}) {
      for (int i = 0; i < 3; ++i) {
        book.customers[currency].push_back(addParty(book.id, LocalPartyKind::customer, currency));
        book.suppliers[currency].push_back(addParty(book.id, LocalPartyKind::supplier, currency));
      }
      book.cashAccounts[currency] =
          currency == base ? cashBoxId(book.id) : addCashAccount(book.id, currency, "Bank");
      if (currency != base) {
        engine().setRate(sql(), book.id, currency, ymd(2020, 1, 1), randomRate());
        engine().setRate(sql(), book.id, currency, ymd(2024, 6, 1), randomRate());
      }
    }
    for (const char* name : {"Sales", "Services", "Other income"}) {
      book.income.push_back(categoryId(book.id, name));
    }
    for (const char* name : {"Rent", "Salaries", "Purchases", "Other expenses"}) {
      book.expense.push_back(categoryId(book.id, name));
    }
    return book;
  }

  template <typename T>
  const T& pick(const std::vector<T>& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random_)];
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }
  // 0.001 to 500 with up to eight decimals.
  Decimal randomRate() { return Decimal::fromScaled(between(100'000, 50'000'000'000), 8); }
  // At least one unit, so that every entry is worth at least a minor unit in base currency;
  // sometimes with more decimals than a minor unit holds.
  Decimal randomAmount() {
    if (chance(0.2)) return Decimal::fromScaled(between(1'000'000, 10'000'000'000'000), 6);
    return Decimal::fromScaled(between(10'000, 10'000'000'000), 4);
  }
  // Between zero and `limit` minor units, as a decimal.
  Decimal partOf(std::int64_t limit) { return Minor::toDecimal(between(0, limit)); }

  // A random valid request; returns the posting to run.
  std::function<std::string()> randomOperation(const Book& book) {
    const std::vector<std::string> currencies = {"AFN", "USD", "EUR", "PKR", "IRR"};
    const std::string currency = chance(0.4) ? book.base : pick(currencies);
    MoneyInput input;
    input.date = ymd(static_cast<int>(between(2023, 2025)), static_cast<unsigned>(between(1, 12)),
                     static_cast<unsigned>(between(1, 28)));
    input.amount = randomAmount();
    if (currency != book.base && chance(0.7)) input.exchangeRate = randomRate();
    if (chance(0.5)) input.description = chance(0.5) ? "  paid in full " : "   ";
    if (chance(0.3)) input.reference = "R-" + std::to_string(between(1, 999));
    input.clientRequestId = uuid::v4();
    const std::int64_t a = Minor::fromDecimal(input.amount);

    switch (between(0, 6)) {
      case 0:
      case 1: {  // goods or service
        input.saleKind =
            chance(0.5) ? "Goods" : (chance(0.5) ? "Service" : std::optional<std::string>());
        input.customerId = pick(book.customers.at(currency));
        input.categoryId = pick(book.income);
        if (input.saleKind != "Service" && chance(0.6)) {
          input.supplierId = pick(book.suppliers.at(currency));
          if (chance(0.8)) input.supplierShare = chance(0.1) ? input.amount : partOf(a);
        }
        return [this, &book, input] { return engine().recordSale(sql(), book.id, input); };
      }
      case 2: {  // transfer or cash handed out
        input.saleKind = chance(0.5) ? "Transfer" : "Cash";
        input.customerId = pick(book.customers.at(currency));
        if (input.saleKind == "Cash" || chance(0.5)) {
          input.cashAccountId = book.cashAccounts.at(currency);
        } else {
          input.supplierId = pick(book.suppliers.at(currency));
        }
        if (chance(0.7)) input.fee = partOf(a - 1);
        return [this, &book, input] { return engine().recordSale(sql(), book.id, input); };
      }
      case 3:
      case 4:
        input.supplierId = pick(book.suppliers.at(currency));
        input.categoryId = pick(book.expense);
        return [this, &book, input] { return engine().recordPurchase(sql(), book.id, input); };
      case 5:
        input.cashAccountId = book.cashAccounts.at(currency);
        input.categoryId = pick(book.income);
        if (chance(0.3)) input.customerId = pick(book.customers.at(currency));
        return [this, &book, input] { return engine().recordIncome(sql(), book.id, input); };
      default:
        input.cashAccountId = book.cashAccounts.at(currency);
        input.categoryId = pick(book.expense);
        if (chance(0.3)) input.supplierId = pick(book.suppliers.at(pick(currencies)));
        return [this, &book, input] { return engine().recordExpense(sql(), book.id, input); };
    }
  }

  // Returns the number of lines of the transaction.
  std::int64_t expectBalanced(const std::string& id) {
    auto lines = sql().select(
        "SELECT t.type, t.currency_code AS tc, t.exchange_rate AS tr, t.amount_minor, "
        "l.currency_code AS lc, l.exchange_rate AS lr, l.debit_minor, l.credit_minor, "
        "l.foreign_debit_minor, l.foreign_credit_minor FROM ledger_transactions t "
        "JOIN ledger_lines l ON l.transaction_id = t.id WHERE t.id = ? ORDER BY l.line_number",
        {id});
    EXPECT_GE(lines.size(), 2u) << id;
    if (lines.empty()) return 0;
    std::int64_t debit = 0, credit = 0, foreignDebit = 0, foreignCredit = 0;
    const Decimal rate = Decimal::parse(lines[0].text("tr"));
    for (const auto& line : lines) {
      const std::int64_t fd = line.integer("foreign_debit_minor");
      const std::int64_t fc = line.integer("foreign_credit_minor");
      const std::int64_t d = line.integer("debit_minor");
      const std::int64_t c = line.integer("credit_minor");
      debit += d;
      credit += c;
      foreignDebit += fd;
      foreignCredit += fc;
      EXPECT_EQ(line.text("lc"), line.text("tc"));
      EXPECT_EQ(line.text("lr"), line.text("tr"));
      // Each base amount is its own rounding, moved by at most the entry's residue.
      EXPECT_LE(std::abs(d + c - Minor::toBase(fd + fc, rate)),
                static_cast<std::int64_t>(lines.size()));
    }
    const auto& first = lines[0];
    EXPECT_GE(debit, 1);
    EXPECT_EQ(debit, credit) << "base of " << first.text("type") << " " << id;
    EXPECT_EQ(foreignDebit, foreignCredit)
        << first.text("tc") << " of " << first.text("type") << " " << id;
    EXPECT_EQ(foreignDebit, first.integer("amount_minor"));
    return static_cast<std::int64_t>(lines.size());
  }

  void expectTrialBalanceSumsToZero(const std::string& businessId) {
    std::int64_t debit = 0, credit = 0;
    for (const auto& row : engine().trialBalance(sql(), businessId)) {
      debit += row.debitMinor;
      credit += row.creditMinor;
    }
    EXPECT_EQ(debit, credit);
  }

  std::mt19937_64 random_{kSeed};
};

TEST_F(PostingPropertyTest, RandomOperationsKeepEveryEntryAndTheTrialBalanceInBalance) {
  std::vector<Book> books;
  books.push_back(makeBook("AFN", 1));
  books.push_back(makeBook("USD", 7));

  std::vector<std::pair<std::string, std::string>> posted;  // business, transaction
  std::map<std::string, std::int64_t> lineCount;
  for (int i = 0; i < kOperations; ++i) {
    SCOPED_TRACE("operation " + std::to_string(i) + " of seed " + std::to_string(kSeed));
    const Book& book = books[static_cast<std::size_t>(between(0, 1))];
    if (!posted.empty() && chance(0.05)) {
      // A repeated request returns the first transaction and writes nothing.
      const auto& [businessId, id] = pick(posted);
      MoneyInput repeat;
      repeat.date = ymd(2024, 1, 1);
      repeat.amount = randomAmount();
      repeat.clientRequestId = id;
      EXPECT_EQ(engine().recordExpense(sql(), businessId, repeat), id);
      EXPECT_EQ(count("ledger_transactions"), static_cast<std::int64_t>(posted.size()));
      continue;
    }

    std::string id;
    try {
      id = randomOperation(book)();
    } catch (const LocalLedgerException& refusal) {
      FAIL() << refusal.toString();
    }
    ASSERT_TRUE(lineCount.emplace(id, expectBalanced(id)).second) << "a new transaction " << id;
    posted.emplace_back(book.id, id);
    expectTrialBalanceSumsToZero(book.id);
    if (::testing::Test::HasFailure()) return;
  }

  // Nothing posted earlier was changed by what came after.
  auto unbalanced = sql().select(
      "SELECT transaction_id, SUM(debit_minor) - SUM(credit_minor) AS base, "
      "SUM(foreign_debit_minor) - SUM(foreign_credit_minor) AS own, COUNT(*) AS n "
      "FROM ledger_lines GROUP BY transaction_id HAVING base != 0 OR own != 0");
  EXPECT_TRUE(unbalanced.empty());
  EXPECT_EQ(count("ledger_transactions"), static_cast<std::int64_t>(posted.size()));
  for (const auto& row : sql().select(
           "SELECT transaction_id, COUNT(*) AS n FROM ledger_lines GROUP BY transaction_id")) {
    EXPECT_EQ(row.integer("n"), lineCount.at(row.text("transaction_id")));
  }
  // Every number of a business and prefix was given once, without gaps.
  for (const auto& row : sql().select(
           "SELECT s.business_id, s.prefix, s.last_value, COUNT(DISTINCT t.number) AS numbers, "
           "COUNT(t.id) AS n FROM ledger_sequences s JOIN ledger_transactions t ON "
           "t.business_id = s.business_id AND t.number LIKE s.prefix || '-%' "
           "GROUP BY s.business_id, s.prefix")) {
    EXPECT_EQ(row.integer("numbers"), row.integer("last_value")) << row.text("prefix");
    EXPECT_EQ(row.integer("n"), row.integer("last_value")) << row.text("prefix");
  }
  for (const Book& book : books) expectTrialBalanceSumsToZero(book.id);
}

}  // namespace
}  // namespace quenvar::testing
