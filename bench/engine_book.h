// Books for the engine and reader benchmarks: a device-mode business with a given number of posted
// transactions, written fast with direct inserts in batches and kept in the temporary folder
// between runs ("quenvar_bench_book_v<version>_<n>.sqlite"). A book that is there and complete is
// reused; a new one is written under a temporary name and renamed when it is whole. Raise
// kBookVersion whenever the generator changes, so that books written by an older generator are
// not reused (the file of the previous version is removed when the new one is written).
//
// The business is made by the engine itself (chart, categories, cash box); the generated
// transactions look like what the engine posts: sales with and without a supplier share (some in
// dollars at a rate), customer and supplier payments (with their payment rows), purchases, income
// and expenses, with their numbers, fiscal years and counters. They are entered day by day over
// six years (2020-2025), several a day, in the order a shop enters them (creation times rise with
// the date), with varied descriptions; one customer (the busy customer, CUS-000001) takes part in
// about 2 % of the sales and payments, and one day (kBusyDay) has about twice the usual number of
// transactions.
#pragma once

#include "database/app_database.h"
#include "database/derived_tables.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"
#include "platform/clock.h"
#include "platform/uuid.h"

#include <QDir>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quenvar::bench {

// Raise when the generated book changes.
inline constexpr int kBookVersion = 3;
// The busiest day of every book.
inline constexpr std::chrono::year_month_day kBusyDay = std::chrono::year{2025} / 6 / 14;
// Words of the generated descriptions; each describes about one transaction in twelve.
inline constexpr std::array<std::string_view, 12> kGoods = {
    "Flour",  "Rice", "Cement", "Tea",         "Sugar",   "Cooking oil",
    "Fabric", "Soap", "Tyres",  "Phone cards", "Saffron", "Dried fruit"};

struct Book {
  std::string path;
  std::string businessId;
  std::string busyCustomer;               // AFN, in about 2 % of the sales and payments
  std::vector<std::string> customers;     // AFN
  std::vector<std::string> usdCustomers;  // USD
  std::vector<std::string> suppliers;     // AFN
  std::string salesCategory;
};

inline std::string bookPath(int transactions, int version = kBookVersion) {
  const QString name =
      version == 1 ? QString("quenvar_bench_book_%1.sqlite").arg(transactions)
                   : QString("quenvar_bench_book_v%1_%2.sqlite").arg(version).arg(transactions);
  return QDir(QDir::tempPath()).filePath(name).toStdString();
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
  book.busyCustomer = book.customers.front();
  return book;
}

inline void writeBook(const std::string& path, int transactions) {
  std::filesystem::remove(path);
  Sql sql(path);
  AppDatabase::migrate(sql);
  // The derived tables are filled once from the finished book (as on opening an older file)
  // rather than row by row by their triggers while it is written.
  dropDerivedTables(sql);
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
  auto pick = [&between](const std::vector<std::string>& ids) {
    return ids[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(ids.size()) - 1))];
  };
  // The busy customer in about one sale or payment in fifty, otherwise any AFN customer.
  auto afnCustomer = [&] { return between(0, 49) == 0 ? book.busyCustomer : pick(book.customers); };
  std::map<std::string, std::int64_t> counters;

  // The days of the book, each weighing one and the busy day two: transaction i falls on the day
  // that holds the point i * totalWeight / transactions.
  using namespace std::chrono;
  const sys_days first = sys_days(year{2020} / January / 1);
  const sys_days last = sys_days(year{2025} / December / 31);
  const sys_days busy = sys_days(kBusyDay);
  const std::int64_t dayCount = (last - first).count() + 1;
  const std::int64_t totalWeight = dayCount + 1;  // the busy day counts twice
  auto dayOf = [&](std::int64_t i) {
    const std::int64_t point = i * totalWeight / std::max(transactions, 1);
    const std::int64_t busyIndex = (busy - first).count();
    std::int64_t index = point;
    if (point > busyIndex) index = point - 1;  // the busy day's second share
    return first + days{index};
  };

  constexpr std::string_view kTransaction =
      "INSERT INTO ledger_transactions (id, business_id, type, status, number, date, "
      "description, reference, currency_code, exchange_rate, amount_minor, customer_id, "
      "supplier_id, category_id, cash_account_id, reversal_of_id, sale_kind, client_request_id, "
      "created_at) VALUES (?, ?, ?, 'Posted', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)";
  constexpr std::string_view kLine =
      "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
      "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
      "foreign_credit_minor, description, customer_id, supplier_id) VALUES (?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, NULL, ?, ?)";
  constexpr std::string_view kPayment =
      "INSERT INTO ledger_payments (id, business_id, transaction_id, party_id, amount_minor) "
      "VALUES (?, ?, ?, ?, ?)";

  constexpr int kBatch = 50000;
  sys_days currentDay = first;
  std::int64_t secondOfDay = 0;
  for (int done = 0; done < transactions;) {
    sql.transaction([&] {
      for (int i = 0; i < kBatch && done < transactions; ++i, ++done) {
        const std::string id = uuid::v7();
        const sys_days day = dayOf(done);
        if (day != currentDay) {
          currentDay = day;
          secondOfDay = 0;
        }
        // Entered from 07:00 on, a few seconds apart: later entries of a day are created later.
        const DateTime created = DateTime::fromTimePoint(system_clock::time_point(day) + hours{7} +
                                                         seconds{secondOfDay++ * 3});
        const std::string date = toIsoDate(year_month_day(day));
        const std::int64_t amount = between(1, 5000) * 10000 + between(0, 3) * 2500;
        const std::string_view goods = kGoods[static_cast<std::size_t>(between(0, 11))];
        // 0-8 sale, 9-11 customer payment, 12-13 purchase, 14 supplier payment, 15-16 income,
        // 17-19 expense.
        const int kind = static_cast<int>(between(0, 19));
        struct Line {
          std::string account;
          std::int64_t debit, credit;
          std::optional<std::string> customer, supplier;
        };
        std::vector<Line> lines;
        std::string type, currency = "AFN", rate = "1", description;
        std::optional<std::string> customer, supplier, categoryId, cashAccount, saleKind, reference,
            paymentParty;
        if (kind < 9) {
          type = "Sale";
          saleKind = "Goods";
          const bool dollars = kind == 8;
          customer = dollars ? pick(book.usdCustomers) : afnCustomer();
          if (dollars) {
            currency = "USD";
            rate = "70.12345678";
          }
          categoryId = salesCategory;
          description = std::string(goods) + " sold";
          lines.push_back({receivable, amount, 0, customer, {}});
          if (kind < 3) {
            supplier = pick(book.suppliers);
            const std::int64_t share = amount / 2;
            lines.push_back({payable, 0, share, {}, supplier});
            lines.push_back({sales, 0, amount - share, {}, {}});
          } else {
            lines.push_back({sales, 0, amount, {}, {}});
          }
        } else if (kind < 12) {
          type = "CustomerPayment";
          customer = afnCustomer();
          paymentParty = customer;
          cashAccount = cashBox;
          description = "Received on account";
          reference = "R" + std::to_string(done);
          lines.push_back({cash, amount, 0, {}, {}});
          lines.push_back({receivable, 0, amount, customer, {}});
        } else if (kind < 14) {
          type = "Purchase";
          supplier = pick(book.suppliers);
          categoryId = purchasesCategory;
          description = std::string(goods) + " bought";
          lines.push_back({purchases, amount, 0, {}, {}});
          lines.push_back({payable, 0, amount, {}, supplier});
        } else if (kind < 15) {
          type = "SupplierPayment";
          supplier = pick(book.suppliers);
          paymentParty = supplier;
          cashAccount = cashBox;
          description = "Paid on account";
          lines.push_back({payable, amount, 0, {}, supplier});
          lines.push_back({cash, 0, amount, {}, {}});
        } else if (kind < 17) {
          type = "Income";
          categoryId = servicesCategory;
          cashAccount = cashBox;
          description = "Delivery of " + std::string(goods);
          lines.push_back({cash, amount, 0, {}, {}});
          lines.push_back({services, 0, amount, {}, {}});
        } else {
          type = "Expense";
          categoryId = rentCategory;
          cashAccount = cashBox;
          description = "Shop rent and upkeep";
          lines.push_back({rent, amount, 0, {}, {}});
          lines.push_back({cash, 0, amount, {}, {}});
        }
        const std::string prefix(TxType::prefixOf(type));
        const std::string number = documentNumber(prefix, ++counters[prefix]);
        const Decimal rateValue = Decimal::parse(rate);
        sql.execute(kTransaction, {id, business, type, number, date, description, reference,
                                   currency, rate, amount, customer, supplier, categoryId,
                                   cashAccount, saleKind, id, created.toSqlText()});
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
        if (paymentParty) sql.execute(kPayment, {uuid::v7(), business, id, *paymentParty, amount});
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
  ensureDerivedTables(sql);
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
  // A book of the previous generator is of no further use.
  std::filesystem::remove(bookPath(transactions, kBookVersion - 1));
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

// A database file and its journal, log and log index, removed.
inline void removeBookFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    std::filesystem::remove(path + companion, ignored);
  }
}

// The working copies this process made, removed when it ends.
inline std::vector<std::string>& workingCopies() {
  static std::vector<std::string> made;
  static const bool removedAtExit = [] {
    std::atexit([] {
      for (const std::string& path : workingCopies()) removeBookFile(path);
    });
    return true;
  }();
  (void)removedAtExit;
  return made;
}

// A copy of the cached book for a benchmark that writes: "<book>.work.<process id>", made anew
// and removed when the process ends, so that runs sharing the books' folder never write one file.
// The copies of processes that ended without removing theirs (killed), and the single working copy
// of earlier builds ("<book>.work"), are removed first.
inline Book workingCopy(const Book& cached) {
  const std::filesystem::path cachedPath(cached.path);
  const std::string prefix = cachedPath.filename().string() + ".work";
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(cachedPath.parent_path(), failed)) {
    const std::string name = entry.path().filename().string();
    if (name == prefix) {
      removeBookFile(entry.path().string());
      continue;
    }
    if (!name.starts_with(prefix + ".")) continue;
    const std::string pid = name.substr(prefix.size() + 1);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) {
      removeBookFile(entry.path().string());
    }
  }
  Book book = cached;
  book.path = cached.path + ".work." + std::to_string(::getpid());
  removeBookFile(book.path);
  std::filesystem::copy_file(cached.path, book.path);
  workingCopies().push_back(book.path);
  return book;
}

// The `n`th of the sales a benchmark posts between its reads: an ordinary customer's sale on the
// busy day.
inline MoneyInput benchSale(const Book& book, int n) {
  MoneyInput input;
  input.date = kBusyDay;
  input.amount = Decimal::fromScaled(static_cast<std::int64_t>(1000 + n % 900) * 100, 4);
  input.categoryId = book.salesCategory;
  input.customerId = book.customers.at(static_cast<std::size_t>(n) % book.customers.size());
  input.clientRequestId = uuid::v4();
  input.description = "Bench sale";
  return input;
}

// The `n`th of a run of sales as a shop posts them, drawn from `random`: a day of March 2025, one
// sale in five to a dollar customer at a rate, one in three of the rest with a supplier's share.
inline MoneyInput mixedSale(const Book& book, int n, std::mt19937_64& random) {
  auto between = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  MoneyInput input;
  input.date = std::chrono::year_month_day{std::chrono::year{2025}, std::chrono::month{3},
                                           std::chrono::day{static_cast<unsigned>(1 + n % 28)}};
  input.amount = Decimal::fromScaled(static_cast<std::int64_t>(between(1, 99999)) * 100, 4);
  input.categoryId = book.salesCategory;
  input.clientRequestId = uuid::v4();
  input.description = "Bench sale";
  if (n % 5 == 4) {
    input.customerId = book.usdCustomers[between(0, book.usdCustomers.size() - 1)];
    input.exchangeRate = Decimal::parse("70.12345678");
  } else {
    input.customerId = book.customers[between(0, book.customers.size() - 1)];
  }
  if (n % 3 == 0 && !input.exchangeRate) {
    input.supplierId = book.suppliers[between(0, book.suppliers.size() - 1)];
    input.supplierShare = Decimal::fromScaled(1, 0);
  }
  return input;
}

}  // namespace quenvar::bench
