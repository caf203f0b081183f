// Books for the engine benchmarks: a device-mode business with a given number of posted
// transactions, written fast with direct inserts in one transaction and kept in the temporary
// folder between runs ("quenvar_bench_book_<n>.sqlite"). A book that is there and complete is
// reused; a new one is written under a temporary name and renamed when it is whole.
//
// The business is made by the engine itself (chart, categories, cash box); the generated
// transactions look like what the engine posts: sales with and without a supplier share (some in
// dollars at a rate), purchases, income and expenses, over five years, with their numbers, fiscal
// years and counters.
#pragma once

#include "database/app_database.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"
#include "platform/uuid.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quenvar::bench {

struct Book {
  std::string path;
  std::string businessId;
  std::vector<std::string> customers;     // AFN
  std::vector<std::string> usdCustomers;  // USD
  std::vector<std::string> suppliers;     // AFN
  std::string salesCategory;
};

inline std::string bookPath(int transactions) {
  return QDir(QDir::tempPath())
      .filePath(QString("quenvar_bench_book_%1.sqlite").arg(transactions))
      .toStdString();
}

inline std::vector<std::string> idsOf(Sql& sql, const char* query, const SqlArgs& args) {
  std::vector<std::string> ids;
  for (const auto& row : sql.select(query, args)) ids.push_back(row.text("id"));
  return ids;
}

// Reads the parts of a finished book the benchmarks need.
inline Book describeBook(Sql& sql, const std::string& path) {
  Book book;
  book.path = path;
  book.businessId = sql.selectSingle("SELECT id FROM ledger_businesses").text("id");
  book.customers = idsOf(sql,
                         "SELECT id FROM ledger_parties WHERE kind = 'Customer' AND "
                         "currency_code = 'AFN' ORDER BY code",
                         {});
  book.usdCustomers = idsOf(sql,
                            "SELECT id FROM ledger_parties WHERE kind = 'Customer' AND "
                            "currency_code = 'USD' ORDER BY code",
                            {});
  book.suppliers =
      idsOf(sql, "SELECT id FROM ledger_parties WHERE kind = 'Supplier' ORDER BY code", {});
  book.salesCategory =
      sql.selectSingle("SELECT id FROM ledger_categories WHERE name = 'Sales'").text("id");
  return book;
}

inline void writeBook(const std::string& path, int transactions) {
  std::filesystem::remove(path);
  Sql sql(path);
  AppDatabase::migrate(sql);
  // Only for writing the book: nothing here needs to survive a crash.
  sql.execute("PRAGMA journal_mode = OFF");
  sql.execute("PRAGMA synchronous = OFF");
  sql.execute("PRAGMA cache_size = -262144");

  DatabaseTables tables(nullptr);
  LocalPostingEngine maker(tables);
  const std::string business = maker.createBusiness(sql, "Bench shop", "AFN", 1, "en");
  const std::string now = DateTime::fromTimePoint(std::chrono::system_clock::now()).toSqlText();

  sql.transaction([&] {
    auto party = [&](const char* kind, const char* prefix, int number, const char* currency) {
      std::string id = uuid::v4();
      char code[32];
      std::snprintf(code, sizeof code, "%s-%06d", prefix, number);
      sql.execute(
          "INSERT INTO ledger_parties (id, business_id, kind, code, name, phone, currency_code, "
          "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {id, business, kind, code, std::string("Party ") + code, "+93700000000", currency, now,
           now});
      return id;
    };
    for (int i = 1; i <= 400; ++i) party("Customer", "CUS", i, i <= 300 ? "AFN" : "USD");
    for (int i = 1; i <= 60; ++i) party("Supplier", "SUP", i, "AFN");
    for (int year = 2020; year <= 2025; ++year) {
      sql.execute(
          "INSERT INTO ledger_fiscal_years (id, business_id, name, start_date, end_date) VALUES "
          "(?, ?, ?, ?, ?)",
          {uuid::v7(), business, "FY " + std::to_string(year), std::to_string(year) + "-01-01",
           std::to_string(year) + "-12-31"});
    }
  });
  Book book = describeBook(sql, path);
  auto account = [&](const char* code) {
    return sql
        .selectSingle("SELECT id FROM ledger_accounts WHERE business_id = ? AND code = ?",
                      {business, code})
        .text("id");
  };
  const std::string receivable = account("1300"), payable = account("2100"), cash = account("1101"),
                    sales = account("4101"), services = account("4102"), rent = account("5101"),
                    purchases = account("5105");
  const std::string cashBox = sql.selectSingle("SELECT id FROM ledger_cash_accounts").text("id");
  auto category = [&](const char* name) {
    return sql.selectSingle("SELECT id FROM ledger_categories WHERE name = ?", {name}).text("id");
  };
  const std::string salesCategory = category("Sales"), servicesCategory = category("Services"),
                    rentCategory = category("Rent"), purchasesCategory = category("Purchases");

  std::mt19937_64 random(7);
  auto between = [&random](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  std::map<std::string, std::int64_t> counters;

  constexpr std::string_view kTransaction =
      "INSERT INTO ledger_transactions (id, business_id, type, status, number, date, "
      "description, reference, currency_code, exchange_rate, amount_minor, customer_id, "
      "supplier_id, category_id, cash_account_id, reversal_of_id, sale_kind, client_request_id, "
      "created_at) VALUES (?, ?, ?, 'Posted', ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)";
  constexpr std::string_view kLine =
      "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
      "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
      "foreign_credit_minor, description, customer_id, supplier_id) VALUES (?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, NULL, ?, ?)";

  constexpr int kBatch = 50000;
  for (int done = 0; done < transactions;) {
    sql.transaction([&] {
      for (int i = 0; i < kBatch && done < transactions; ++i, ++done) {
        const std::string id = uuid::v7();
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", static_cast<int>(between(2020, 2025)),
                      static_cast<int>(between(1, 12)), static_cast<int>(between(1, 28)));
        const std::int64_t amount = between(1, 5000) * 10000;
        const int kind = static_cast<int>(between(0, 9));
        struct Line {
          std::string account;
          std::int64_t debit, credit;
          std::optional<std::string> customer, supplier;
        };
        std::vector<Line> lines;
        std::string type, currency = "AFN", rate = "1";
        std::optional<std::string> customer, supplier, categoryId, cashAccount, saleKind;
        if (kind < 5) {
          type = "Sale";
          saleKind = "Goods";
          const bool dollars = kind == 4;
          customer = dollars ? book.usdCustomers[between(0, book.usdCustomers.size() - 1)]
                             : book.customers[between(0, book.customers.size() - 1)];
          if (dollars) {
            currency = "USD";
            rate = "70.12345678";
          }
          categoryId = salesCategory;
          lines.push_back({receivable, amount, 0, customer, {}});
          if (kind < 2 && !dollars) {
            supplier = book.suppliers[between(0, book.suppliers.size() - 1)];
            const std::int64_t share = amount / 2;
            lines.push_back({payable, 0, share, {}, supplier});
            lines.push_back({sales, 0, amount - share, {}, {}});
          } else {
            lines.push_back({sales, 0, amount, {}, {}});
          }
        } else if (kind < 7) {
          type = "Income";
          categoryId = servicesCategory;
          cashAccount = cashBox;
          lines.push_back({cash, amount, 0, {}, {}});
          lines.push_back({services, 0, amount, {}, {}});
        } else if (kind < 9) {
          type = "Expense";
          categoryId = rentCategory;
          cashAccount = cashBox;
          lines.push_back({rent, amount, 0, {}, {}});
          lines.push_back({cash, 0, amount, {}, {}});
        } else {
          type = "Purchase";
          supplier = book.suppliers[between(0, book.suppliers.size() - 1)];
          categoryId = purchasesCategory;
          lines.push_back({purchases, amount, 0, {}, {}});
          lines.push_back({payable, 0, amount, {}, supplier});
        }
        const std::string prefix(TxType::prefixOf(type));
        const std::string number = documentNumber(prefix, ++counters[prefix]);
        const Decimal rateValue = Decimal::parse(rate);
        sql.execute(kTransaction,
                    {id, business, type, number, std::string(date), "Bench", currency, rate, amount,
                     customer, supplier, categoryId, cashAccount, saleKind, id, now});
        std::int64_t lineNumber = 0;
        std::int64_t baseDebit = 0, baseCredit = 0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
          const auto& line = lines[l];
          std::int64_t debit = Minor::toBase(line.debit, rateValue);
          std::int64_t credit = Minor::toBase(line.credit, rateValue);
          if (l + 1 == lines.size()) credit += baseDebit + debit - baseCredit - credit;
          baseDebit += debit;
          baseCredit += credit;
          sql.execute(
              kLine, {uuid::v7(), id, business, ++lineNumber, line.account, debit, credit, currency,
                      rate, line.debit, line.credit, line.customer, line.supplier});
        }
      }
    });
  }
  sql.transaction([&] {
    for (const auto& [prefix, value] : counters) {
      sql.execute("INSERT INTO ledger_sequences (business_id, prefix, last_value) VALUES (?, ?, ?)",
                  {business, prefix, value});
    }
    sql.execute("INSERT INTO local_settings (key, value) VALUES ('bench.book', ?)",
                {std::to_string(transactions)});
  });
  // No ANALYZE: the application's files have no statistics, so the planner works as it does there.
}

// The cached book of `transactions` transactions, written first when it is missing or incomplete.
inline Book cachedBook(int transactions) {
  const std::string path = bookPath(transactions);
  if (std::filesystem::exists(path)) {
    try {
      Sql sql(path);
      auto mark = sql.selectOptional("SELECT value FROM local_settings WHERE key = 'bench.book'");
      if (mark && mark->text("value") == std::to_string(transactions)) {
        return describeBook(sql, path);
      }
    } catch (const std::exception&) {
    }
  }
  std::fprintf(stderr, "writing a book of %d transactions to %s ...\n", transactions, path.c_str());
  const auto started = std::chrono::steady_clock::now();
  const std::string partial = path + ".partial";
  writeBook(partial, transactions);
  std::filesystem::rename(partial, path);
  std::fprintf(stderr, "... done in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  Sql sql(path);
  return describeBook(sql, path);
}

}  // namespace quenvar::bench
