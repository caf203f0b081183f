// The ledger reader's heaviest reads on books of 100,000 and 1,000,000 transactions (the goal:
// each under 50 ms at 1,000,000), and the side-by-side timing against ledger-cli.
//
//   BM_PartyStatement   partyLedger of the busy customer (about 2 % of the sales and payments;
//                       busy:1) or of an ordinary one of the 400 customers (busy:0)
//   BM_PartyStatementPage
//                       partyLedgerPage of the busy customer as the party page reads it: the
//                       newest kStatementPageSize lines (page:0), or the page after five pages
//                       scrolled (page:5), at 10,000, 100,000 and 1,000,000 transactions (the
//                       goal: the first page under 16 ms at 1,000,000, and the same at every size)
//   BM_PartyStatementPagePlainJoin
//                       for comparison, that first page without the stored party entries: the
//                       statement's join of the party's lines with their transactions, sorted
//                       newest first and cut to the page, stepped without making records; with
//                       the plan SQLite picks itself (lines_first:0: the transactions newest
//                       first, each looked up among the party's lines) and with the party's
//                       lines read first and sorted (lines_first:1, a CROSS JOIN)
//   BM_OpenItems        the open charges of the busy customer as the payment form reads them
//                       (openItems: every posted sale not settled by allocations, oldest first),
//                       at 10,000, 100,000 and 1,000,000 transactions (the goal: under 10 ms at
//                       every size; the book's payments allocate nothing, so every sale of the
//                       customer is open: 106, 946 and 9,321 of them)
//   BM_PartyStatementOffset
//                       partyLedgerPage of the busy customer by offset, as the party page's list
//                       reads it: the newest kStatementPageSize lines with the statement's length
//                       (page:0), the page in the middle (page:1) or the last page (page:2) as a
//                       jump reaches it; on the open connection (fresh:0) or each read on a new
//                       connection set up as the application's (fresh:1, the first read of a run)
//   BM_CashStatementPage
//                       cashLedgerPage of the book's cash box (in most of its transactions) as
//                       the cash ledger reads it, by offset: the newest kStatementPageSize lines
//                       (page:0), those in the middle of the statement (page:1) or the last ones
//                       (page:2); on the open connection (kept:1), each read on a new connection
//                       (kept:0: the first read of a run of the program, or after any change),
//                       or taking in a payment into the box posted (untimed) before each read
//                       into a working copy of the book (kept:2), as after a posting. Both read
//                       the stored entries and days of the statement: no read orders its lines
//   BM_TransactionPage  one page of 50 of `transactions`: the first, the middle or the last page
//                       (page:0/1/2) of the list, without and with the search text "Cement"
//   BM_CashBalances     `cashAccounts`: every cash and bank account with its balances
//   BM_OpenBook         opening the book as the program does (a new connection, its pragmas, the
//                       schema and derived-table checks) and the reads of a first screen: cash
//                       balances, the first page of transactions and of customers
//   BM_DaySummary       what the day summary reads: every transaction of the busiest day in pages
//                       of 200 (from = to = the day) and then `cashAccounts`; kept:0 reads inside
//                       a transaction (as the first read after opening the book), kept:1 reads
//                       again after each posting of a sale (untimed) into a working copy of the
//                       book, as the application does
//
// Each uses the reader's synchronous forms on one connection opened as the application opens its
// database (AppDatabase::migrate: its pragmas and indexes). One untimed run first brings the book
// into the operating system's file cache. The counter peak_rss_MB is the process's peak resident
// memory (VmHWM, reset just before that first run), so it covers only this read, the book's
// memory-mapped pages included: at most the connection's map of 2 GB plus SQLite's small page
// cache, and close to the size of the part of the book a read touches.
// rss_anon_MB, the heap and stack resident after the read, shows that nothing loads the book into
// memory: it should stay the same for both sizes.
//
// Run them (the books are written to the temporary folder on first use, about 2 minutes for 1M):
//   scripts/bench.sh BM_PartyStatement          or           build/bench/bench/bench_ledger_reader
//
// The comparison with ledger-cli (Debian package "ledger"; scripts/install-deps.sh installs it):
//   build/bench/bench/bench_ledger_reader --compare [--book-size=1000000] [--journal-out=FILE]
// writes the book as a ledger-cli journal (to FILE, or beside the book, where it is kept for the
// next run) and times, in one run, our trial balance (LocalPostingEngine::trialBalance, from the
// balances the database keeps with every write) against "ledger balance" and against the raw
// SQLite figure (one grouped sum over the business's lines, which is what the trial balance
// would cost without the stored balances), and the busy customer's statement (partyLedger)
// against "ledger register" of that customer's account and the raw SQLite figure (stepping
// through the statement's joined rows without making records). It prints the times, the ratios
// and whether the totals agree (the balance of every account, and the customer's closing balance
// and number of lines). It then times, beside their raw SQLite figures, the middle page of the
// transactions (LIMIT/OFFSET over the date index), a search ("Cement": LIKE over the
// transactions and invoice lines, counted), and opening the book: a new connection, the schema
// and derived-table checks, and the reads of a first screen (cash balances, the first page of
// transactions and of customers). Our times are the median of 5 runs, ledger-cli's of 3 (1 above
// 100,000 transactions: each run reads the whole journal, about a minute at 1,000,000). Without
// ledger-cli on the PATH it prints a skip line for its part. "--journal-out=FILE" alone only
// writes the journal. scripts/bench.sh runs the comparison at 100,000 after the benchmarks
// (BENCH_COMPARE_SIZE sets the size, 0 skips it).
#include "engine_book.h"
#include "ledger_cli.h"

#include "books/ledger_families.h"
#include "ledger/local/local_ledger_reader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

using namespace quenvar;

// ---- memory of this process (Linux) ----

// Resets the peak resident size (VmHWM) to the current one.
void resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// A "<Name>: <n> kB" field of /proc/self/status in MB, 0 when it cannot be read.
double statusMegabytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    }
  }
  return 0;
}

// ---- the open book ----

// A cached book on a connection set up as the application's, with an engine and a reader. The
// reader gets no AppDatabase: only its synchronous forms are used.
struct OpenBook {
  bench::Book book;
  Sql sql;
  DatabaseTables tables{nullptr};
  std::shared_ptr<LocalPostingEngine> engine;
  LocalLedgerReader reader;

  // With `working`, a copy of the cached book that the benchmark may write.
  explicit OpenBook(int size, bool working = false)
      : book(working ? bench::workingCopy(bench::cachedBook(size)) : bench::cachedBook(size)),
        sql(book.path),
        engine(std::make_shared<LocalPostingEngine>(tables)),
        reader(nullptr, engine) {
    AppDatabase::migrate(sql);
  }
};

// Runs `read` once untimed, then timed, and sets the memory counters; `between` runs untimed
// before each timed read.
template <typename Read, typename Between = void (*)()>
void measure(
    benchmark::State& state, Read&& read, Between&& between = [] {}) {
  resetPeakResident();
  read();
  for (auto _ : state) {
    state.PauseTiming();
    between();
    state.ResumeTiming();
    read();
  }
  state.counters["peak_rss_MB"] = statusMegabytes("VmHWM");
  state.counters["rss_anon_MB"] = statusMegabytes("RssAnon");
}

// A new connection to the book, set up as the application opens its database (pragmas, schema
// and derived-table checks), and the reads of a first screen: the cash balances, the first page
// of the transactions and of the customers.
void openToFirstScreen(OpenBook& open) {
  const std::string& business = open.book.businessId;
  Sql sql(open.book.path);
  AppDatabase::migrate(sql);
  benchmark::DoNotOptimize(open.reader.cashAccounts(sql, business));
  benchmark::DoNotOptimize(open.reader.transactions(sql, business, TransactionsQueryArgs{}));
  benchmark::DoNotOptimize(
      open.reader.parties(sql, business, PartyKind::customer, 50, PartyListFilter{}));
}

// ---- benchmarks ----

void BM_OpenBook(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  measure(state, [&] { openToFirstScreen(open); });
}

void BM_PartyStatement(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  const std::string& customer =
      state.range(1) != 0 ? open.book.busyCustomer : open.book.customers.at(1);
  std::size_t lines = 0;
  measure(state, [&] {
    const LedgerData statement =
        open.reader.partyLedger(open.sql, open.book.businessId, PartyKind::customer, customer);
    lines = statement.lines.size();
    benchmark::DoNotOptimize(statement.closingBalance);
  });
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_PartyStatementPage(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  const std::string& customer =
      state.range(1) != 0 ? open.book.busyCustomer : open.book.customers.at(1);
  StatementPageQuery query{.before = std::nullopt, .pageSize = kStatementPageSize};
  for (std::int64_t scrolled = 0; scrolled < state.range(2); ++scrolled) {
    const StatementPage page = open.reader.partyLedgerPage(open.sql, open.book.businessId,
                                                           PartyKind::customer, customer, query);
    if (!page.hasOlder) break;
    query.before = page.lines.back().transactionId;
  }
  std::size_t lines = 0;
  measure(state, [&] {
    const StatementPage page = open.reader.partyLedgerPage(open.sql, open.book.businessId,
                                                           PartyKind::customer, customer, query);
    lines = page.lines.size();
    benchmark::DoNotOptimize(page.closingBalance);
  });
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_OpenItems(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  std::size_t items = 0;
  measure(state, [&] {
    const std::vector<OpenItem> all = open.reader.openItems(
        open.sql, open.book.businessId, PartyKind::customer, open.book.busyCustomer);
    items = all.size();
    benchmark::DoNotOptimize(all.data());
  });
  state.counters["items"] = static_cast<double>(items);
}

// The offset of the page that `page` names (0 the first, 1 the middle, 2 the last) in a statement
// of `lines` lines.
int offsetOf(std::int64_t page, std::int64_t lines) {
  if (page == 1) return static_cast<int>(lines / 2);
  if (page == 2) return static_cast<int>(std::max<std::int64_t>(lines - kStatementPageSize, 0));
  return 0;
}

// A new connection to the book, set up as the application's.
std::unique_ptr<Sql> connect(const OpenBook& open) {
  auto sql = std::make_unique<Sql>(open.book.path);
  AppDatabase::migrate(*sql);
  return sql;
}

void BM_PartyStatementOffset(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  const bool fresh = state.range(2) != 0;
  const std::string& customer = open.book.busyCustomer;
  StatementPageQuery query{.pageSize = kStatementPageSize, .offset = 0};
  const StatementPage first = open.reader.partyLedgerPage(open.sql, open.book.businessId,
                                                          PartyKind::customer, customer, query);
  query.offset = offsetOf(state.range(1), first.lineCount);
  std::unique_ptr<Sql> other = connect(open);
  std::size_t lines = 0;
  measure(
      state,
      [&] {
        Sql& sql = fresh ? *other : open.sql;
        const StatementPage page = open.reader.partyLedgerPage(sql, open.book.businessId,
                                                               PartyKind::customer, customer, query);
        lines = page.lines.size();
        benchmark::DoNotOptimize(page.closingBalance);
      },
      [&] {
        if (fresh) other = connect(open);
      });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["statement_lines"] = static_cast<double>(first.lineCount);
}

void BM_CashStatementPage(benchmark::State& state) {
  const bool posted = state.range(2) == 2;
  OpenBook open(static_cast<int>(state.range(0)), posted);
  const bool kept = state.range(2) != 0;
  const std::string box = open.sql.selectSingle("SELECT id FROM ledger_cash_accounts").text("id");
  StatementPageQuery query{.pageSize = kStatementPageSize, .offset = 0};
  const StatementPage first =
      open.reader.cashLedgerPage(open.sql, open.book.businessId, box, query);
  query.offset = offsetOf(state.range(1), first.lineCount);
  std::unique_ptr<Sql> fresh = connect(open);
  std::size_t lines = 0;
  measure(
      state,
      [&] {
        Sql& sql = kept ? open.sql : *fresh;
        const StatementPage page =
            open.reader.cashLedgerPage(sql, open.book.businessId, box, query);
        lines = page.lines.size();
        benchmark::DoNotOptimize(page.closingBalance);
      },
      [&] {
        if (!kept) fresh = connect(open);
        if (posted) {
          PaymentInput payment;
          payment.date = bench::kBusyDay;
          payment.partyId = open.book.customers.at(1);
          payment.cashAccountId = box;
          payment.amount = Decimal(10);
          payment.clientRequestId = uuid::v4();
          open.engine->recordCustomerPayment(open.sql, open.book.businessId, payment);
        }
      });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["statement_lines"] = static_cast<double>(first.lineCount);
}

// The first page of a statement as plain SQLite would read it without the stored entries.
#define QUENVAR_PLAIN_PAGE(join)                                                            \
  "SELECT t.rowid, t.id, t.date, t.created_at, t.number, t.type, t.status, t.description, " \
  "l.foreign_debit_minor, l.foreign_credit_minor FROM ledger_lines l " join                 \
  " ledger_transactions t ON t.id = l.transaction_id "                                      \
  "WHERE l.business_id = ?1 AND l.customer_id = ?2 AND t.business_id = ?1 "                 \
  "ORDER BY t.date DESC, t.created_at DESC, t.rowid DESC LIMIT ?3"
constexpr std::string_view kPlainStatementPage = QUENVAR_PLAIN_PAGE("JOIN");
constexpr std::string_view kPlainStatementPageLinesFirst = QUENVAR_PLAIN_PAGE("CROSS JOIN");
#undef QUENVAR_PLAIN_PAGE

void BM_PartyStatementPagePlainJoin(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  std::size_t rows = 0;
  measure(state, [&] {
    rows = 0;
    open.sql.forEachInPlace(
        state.range(1) != 0 ? kPlainStatementPageLinesFirst : kPlainStatementPage,
        {open.book.businessId, open.book.busyCustomer, std::int64_t{kStatementPageSize}},
        [&rows](const SqlCursor&) { ++rows; });
  });
  state.counters["lines"] = static_cast<double>(rows);
}

void BM_TransactionPage(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  const auto position = state.range(1);  // 0 the first page, 1 the middle one, 2 the last one
  TransactionsQueryArgs query;
  query.pageSize = 50;
  if (state.range(2) != 0) query.search = "Cement";
  // The middle or last page of the list (the total comes from a first, untimed read).
  const auto first = open.reader.transactions(open.sql, open.book.businessId, query);
  const std::int64_t pages = std::max<std::int64_t>(1, (first.totalCount + 49) / 50);
  if (position == 1) query.page = static_cast<int>(std::max<std::int64_t>(1, pages / 2));
  if (position == 2) query.page = static_cast<int>(pages);
  std::size_t items = 0;
  measure(state, [&] {
    const auto page = open.reader.transactions(open.sql, open.book.businessId, query);
    items = page.items.size();
    benchmark::DoNotOptimize(page.totalCount);
  });
  state.counters["page"] = query.page;
  state.counters["items"] = static_cast<double>(items);
  state.counters["matching"] = static_cast<double>(first.totalCount);
}

void BM_DaySummary(benchmark::State& state) {
  const bool kept = state.range(1) != 0;
  OpenBook open(static_cast<int>(state.range(0)), kept);
  const auto day = bench::kBusyDay;
  std::size_t loaded = 0;
  int pages = 0;
  auto read = [&] {
    std::vector<TransactionSummary> all;
    TransactionsQueryArgs query;
    query.from = day;
    query.to = day;
    query.pageSize = 200;
    pages = 0;
    for (query.page = 1;; ++query.page) {
      auto page = open.reader.transactions(open.sql, open.book.businessId, query);
      ++pages;
      const bool empty = page.items.empty();
      std::move(page.items.begin(), page.items.end(), std::back_inserter(all));
      if (static_cast<std::int64_t>(all.size()) >= page.totalCount || empty) break;
    }
    const auto accounts = open.reader.cashAccounts(open.sql, open.book.businessId);
    loaded = all.size();
    benchmark::DoNotOptimize(accounts.size());
  };
  if (kept) {
    // What the summary costs when it loads again after each posting, as the application does.
    int posted = 0;
    measure(state, read, [&] {
      open.engine->recordSale(open.sql, open.book.businessId,
                              bench::benchSale(open.book, ++posted));
    });
  } else {
    // Inside a transaction, as the first read after opening the book.
    measure(state, [&] { open.sql.transaction([&] { read(); }); });
  }
  state.counters["transactions"] = static_cast<double>(loaded);
  state.counters["pages"] = pages;
}

void BM_CashBalances(benchmark::State& state) {
  OpenBook open(static_cast<int>(state.range(0)));
  std::size_t accounts = 0;
  measure(state, [&] {
    const auto all = open.reader.cashAccounts(open.sql, open.book.businessId);
    accounts = all.size();
    benchmark::DoNotOptimize(all.data());
  });
  state.counters["accounts"] = static_cast<double>(accounts);
}

BENCHMARK(BM_OpenBook)
    ->ArgName("transactions")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CashBalances)
    ->ArgName("transactions")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartyStatement)
    ->ArgNames({"transactions", "busy"})
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartyStatementPage)
    ->ArgNames({"transactions", "busy", "page"})
    ->ArgsProduct({{10000, 100000, 1000000}, {1}, {0, 5}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenItems)
    ->ArgName("transactions")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartyStatementOffset)
    ->ArgNames({"transactions", "page", "fresh"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CashStatementPage)
    ->ArgNames({"transactions", "page", "kept"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// A posting before each read: a fixed number of them, each taking longer than the read.
BENCHMARK(BM_CashStatementPage)
    ->ArgNames({"transactions", "page", "kept"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}, {2}})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PartyStatementPagePlainJoin)
    ->ArgNames({"transactions", "lines_first"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransactionPage)
    ->ArgNames({"transactions", "page", "search"})
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DaySummary)
    ->ArgNames({"transactions", "kept"})
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- the comparison with ledger-cli ----

template <typename F>
double medianMilliseconds(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto started = std::chrono::steady_clock::now();
    f();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The ledger-cli run of the median time among `runs` runs; a failed run ends the series.
bench::LedgerRun medianLedgerRun(int runs, const QString& program, const QStringList& arguments) {
  std::vector<bench::LedgerRun> done;
  for (int i = 0; i < runs; ++i) {
    done.push_back(bench::runLedger(program, arguments));
    if (!done.back().started || done.back().exitCode != 0) return done.back();
  }
  std::sort(done.begin(), done.end(),
            [](const auto& a, const auto& b) { return a.milliseconds < b.milliseconds; });
  return done[done.size() / 2];
}

// An account name as a regular expression that matches exactly it.
QString exactAccountPattern(const std::string& account) {
  std::string pattern = "^";
  for (char c : account) {
    if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr) pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('$');
  return QString::fromStdString(pattern);
}

void printTimes(const char* what, double ours, const bench::LedgerRun& theirs) {
  std::printf("%-16s quenvar %9.1f ms   ledger-cli %9.1f ms   ledger-cli / quenvar %7.1fx\n", what,
              ours, theirs.milliseconds, ours > 0 ? theirs.milliseconds / ours : 0.0);
}

bool ledgerFailed(const char* what, const bench::LedgerRun& run) {
  if (run.started && run.exitCode == 0) return false;
  std::printf("%-16s ledger-cli failed (exit %d): %s\n", what, run.exitCode, run.errors.c_str());
  return true;
}

// The statements our reads replace or build on, stepped through without making records.
constexpr std::string_view kRawTrialBalance =
    "SELECT account_id, SUM(debit_minor), SUM(credit_minor) FROM ledger_lines "
    "WHERE business_id = ? GROUP BY account_id";
constexpr std::string_view kRawRegister =
    "SELECT t.rowid, t.id, t.date, t.created_at, t.number, t.type, t.status, t.description, "
    "l.foreign_debit_minor, l.foreign_credit_minor FROM ledger_lines l "
    "JOIN ledger_transactions t ON t.id = l.transaction_id "
    "WHERE l.business_id = ?1 AND l.customer_id = ?2 AND t.business_id = ?1";
constexpr std::string_view kRawMiddlePage =
    "SELECT t.* FROM ledger_transactions t WHERE t.business_id = ? "
    "ORDER BY t.date DESC, t.created_at DESC, t.rowid DESC LIMIT 50 OFFSET ?";
constexpr std::string_view kRawSearchCount =
    "SELECT COUNT(*) FROM ledger_transactions t WHERE t.business_id = ?1 AND ("
    "COALESCE(t.number, '') LIKE ?2 OR COALESCE(t.description, '') LIKE ?2 "
    "OR COALESCE(t.reference, '') LIKE ?2 OR t.id IN (SELECT il.transaction_id FROM "
    "ledger_invoice_lines il WHERE il.business_id = ?1 AND il.description LIKE ?2))";

double rawMilliseconds(Sql& sql, int runs, std::string_view statement, const SqlArgs& args) {
  return medianMilliseconds(runs, [&] { sql.forEachInPlace(statement, args, [](const SqlCursor&) {}); });
}

void printBeside(const char* what, double ours, double raw) {
  std::printf("%-16s quenvar %9.1f ms   raw SQLite %9.1f ms\n", what, ours, raw);
}

void rawFigures(OpenBook& open, int runs) {
  const std::string& business = open.book.businessId;
  printBeside("trial balance", medianMilliseconds(runs, [&] {
                benchmark::DoNotOptimize(open.engine->trialBalance(open.sql, business));
              }),
              rawMilliseconds(open.sql, runs, kRawTrialBalance, {business}));
  printBeside("party register", medianMilliseconds(runs, [&] {
                benchmark::DoNotOptimize(open.reader.partyLedger(
                    open.sql, business, PartyKind::customer, open.book.busyCustomer));
              }),
              rawMilliseconds(open.sql, runs, kRawRegister, {business, open.book.busyCustomer}));
  TransactionsQueryArgs query;
  query.pageSize = 50;
  const auto first = open.reader.transactions(open.sql, business, query);
  query.page = static_cast<int>(std::max<std::int64_t>(1, first.totalCount / 50 / 2));
  printBeside("middle page", medianMilliseconds(runs, [&] {
                benchmark::DoNotOptimize(open.reader.transactions(open.sql, business, query));
              }),
              rawMilliseconds(open.sql, runs, kRawMiddlePage,
                              {business, std::int64_t{50} * (query.page - 1)}));
  query = {};
  query.search = "Cement";
  printBeside("search page", medianMilliseconds(runs, [&] {
                benchmark::DoNotOptimize(open.reader.transactions(open.sql, business, query));
              }),
              rawMilliseconds(open.sql, runs, kRawSearchCount, {business, "%Cement%"}));
  // Opening the book to the reads of a first screen, on a new connection each time.
  const double opening = medianMilliseconds(runs, [&] { openToFirstScreen(open); });
  std::printf("%-16s quenvar %9.1f ms   (new connection, schema checks, first screen's reads)\n",
              "open book", opening);
}

int compare(int size, std::string journal, bool onlyJournal) {
  OpenBook open(size);
  // The journal beside the book is kept with it and written again only when the book is newer.
  bool reuse = false;
  if (journal.empty()) {
    journal = open.book.path + ".journal";
    std::error_code error;
    const auto journalTime = std::filesystem::last_write_time(journal, error);
    reuse = !error && journalTime >= std::filesystem::last_write_time(open.book.path);
  }
  if (reuse) {
    std::printf("book of %d transactions: journal %s (kept from an earlier run)\n", size,
                journal.c_str());
  } else {
    const auto started = std::chrono::steady_clock::now();
    const std::int64_t entries = bench::writeJournal(open.sql, open.book.businessId, journal);
    std::printf("book of %d transactions: journal %s, %lld entries, written in %.1f s\n", size,
                journal.c_str(), static_cast<long long>(entries),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  if (onlyJournal) return 0;

  const QString program = bench::ledgerProgram();
  if (program.isEmpty()) {
    std::printf(
        "ledger-cli not found on the PATH (Debian package \"ledger\"): comparison skipped\n");
    rawFigures(open, 5);
    return 0;
  }
  const QString file = QString::fromStdString(journal);
  // ledger-cli reads the whole journal in each run (about a minute at 1,000,000 transactions).
  const int runs = 5;
  const int ledgerRuns = size <= 100000 ? 3 : 1;
  const bench::JournalNames names = bench::journalNames(open.sql, open.book.businessId);
  bool allAgree = true;

  // Trial balance: every account's debits minus credits.
  std::vector<TrialBalanceRow> rows;
  // From the balances the database keeps with every write (inside a transaction as outside).
  const double ourBalance = medianMilliseconds(runs, [&] {
    open.sql.transaction([&] { rows = open.engine->trialBalance(open.sql, open.book.businessId); });
  });
  const bench::LedgerRun balance =
      medianLedgerRun(ledgerRuns, program,
                      {"-f", file, "balance", "--flat", "--no-total", "--balance-format",
                       "%(scrub(display_total))|%(account)\n"});
  if (ledgerFailed("trial balance", balance)) {
    allAgree = false;
  } else {
    printTimes("trial balance", ourBalance, balance);
    std::map<std::string, std::int64_t> ours;
    std::int64_t debits = 0, credits = 0;
    for (const auto& row : rows) {
      debits += row.debitMinor;
      credits += row.creditMinor;
      if (row.debitMinor != row.creditMinor) ours[row.code] += row.debitMinor - row.creditMinor;
    }
    bench::LedgerBalances theirs = bench::parseFlatBalance(balance.output, names);
    std::erase_if(theirs.byCode, [](const auto& entry) { return entry.second == 0; });
    const bool agree = ours == theirs.byCode && theirs.unreadable == 0 && debits == credits;
    allAgree = allAgree && agree;
    std::printf("%-16s totals agree: %s (%zu accounts with a balance; debits %s, credits %s)\n",
                "trial balance", agree ? "yes" : "NO", ours.size(),
                bench::minorText(debits).c_str(), bench::minorText(credits).c_str());
    if (!agree) {
      for (const auto& [code, amount] : ours) {
        const auto other = theirs.byCode.find(code);
        const std::int64_t them = other == theirs.byCode.end() ? 0 : other->second;
        if (them != amount) {
          std::printf("    %s: quenvar %s, ledger-cli %s\n", code.c_str(),
                      bench::minorText(amount).c_str(), bench::minorText(them).c_str());
        }
      }
      if (theirs.unreadable)
        std::printf("    %d lines of ledger-cli not read\n", theirs.unreadable);
    }
  }

  // The busy customer's statement against the register of its account.
  LedgerData statement;
  double ourRegister = 0;
  try {
    ourRegister = medianMilliseconds(runs, [&] {
      statement = open.reader.partyLedger(open.sql, open.book.businessId, PartyKind::customer,
                                          open.book.busyCustomer);
    });
  } catch (const std::exception& error) {
    std::printf("%-16s quenvar failed: %s\n", "party register", error.what());
    return 1;
  }
  const std::string receivable =
      open.sql
          .selectSingle("SELECT id FROM ledger_accounts WHERE business_id = ? AND code = '1300'",
                        {open.book.businessId})
          .text("id");
  const std::string account = bench::partyJournalAccount(names, receivable, open.book.busyCustomer);
  const bench::LedgerRun reg =
      medianLedgerRun(ledgerRuns, program,
                      {"-f", file, "register", exactAccountPattern(account), "--register-format",
                       "%(scrub(display_total))\n"});
  if (ledgerFailed("party register", reg)) {
    allAgree = false;
  } else {
    printTimes("party register", ourRegister, reg);
    // Same transactions in the same order: every running balance agrees, the last one is the
    // closing balance.
    const auto totals = bench::registerTotals(reg.output);
    bool agree = totals.size() == statement.lines.size() && !totals.empty();
    for (std::size_t i = 0; agree && i < totals.size(); ++i) {
      agree = totals[i] && Decimal::fromScaled(*totals[i], 4) == statement.lines[i].balance;
    }
    agree = agree && Decimal::fromScaled(*totals.back(), 4) == statement.closingBalance;
    allAgree = allAgree && agree;
    std::printf(
        "%-16s running and closing balances agree: %s (quenvar %s in %zu lines, ledger-cli %s "
        "in %zu lines, account \"%s\")\n",
        "party register", agree ? "yes" : "NO", statement.closingBalance.toString().c_str(),
        statement.lines.size(),
        !totals.empty() && totals.back() ? bench::minorText(*totals.back()).c_str() : "none",
        totals.size(), account.c_str());
  }
  rawFigures(open, runs);
  return allAgree ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // Our own flags are taken out before Google Benchmark reads the rest.
  bool compareMode = false;
  std::string journal;
  int size = 100000;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && argument == "--compare") {
      compareMode = true;
    } else if (i > 0 && argument.starts_with("--journal-out=")) {
      journal = argument.substr(std::strlen("--journal-out="));
    } else if (i > 0 && argument.starts_with("--book-size=")) {
      size = std::atoi(argv[i] + std::strlen("--book-size="));
      if (size <= 0) {
        std::fprintf(stderr, "--book-size needs a positive number of transactions\n");
        return 2;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (compareMode || !journal.empty()) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return compare(size, journal, !compareMode);
  }

  int count = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
