// The rules behind the screens of the books, without a display: the transaction pager (pages of
// 50, "Load more" by the page arithmetic, and pages of an older query dropped), the attachment
// file checks made before an upload, the size of an attachment in KB, the correcting form of each
// transaction type, and the cash movement each dialog mode posts.
#include "books/corrections.h"
#include "ledger/attachment_file.h"
#include "ledger/cash_movement_plan.h"
#include "ledger/ledger_search.h"
#include "ledger/transaction_pager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace quenvar {
namespace {

using std::chrono::year_month_day;

Decimal d(const char* text) { return Decimal::parse(text); }

// Only these four fields are filled. Amounts, customer, supplier and invoice keep their defaults,
// so a test that depends on one of them sets it itself.
TransactionSummary summary(std::string id, std::string type = "Income") {
  TransactionSummary s;
  s.id = std::move(id);
  s.type = std::move(type);
  s.status = "Posted";
  s.currencyCode = "AFN";
  return s;
}

// Row ids carry the page number and a zero-based index: a full page 1 runs from "t1-0" to "t1-49",
// and page 2 starts at "t2-0". Ids from different pages therefore never collide unless a test
// makes them. `total` is independent of `count`, because the pager is told the size of the whole
// list and not just of the page.
Paged<TransactionSummary> page(int number, int count, int total) {
  Paged<TransactionSummary> p;
  for (int i = 0; i < count; ++i) p.items.push_back(summary("t" + std::to_string(number) + "-" + std::to_string(i)));
  p.page = number;
  p.pageSize = kTransactionPageSize;
  p.totalCount = total;
  return p;
}

TEST(TransactionPager, LoadMoreFollowsThePageArithmetic) {
  struct Case {
    int total;
    bool moreAfterFirst;
  };
  // The totals sit on the edges of the 50-row page. After page 1 the pager compares 1 × 50 with
  // the total: 0 and 50 are covered, while 51 and 100 leave rows for page 2. A total of 100 also
  // checks the other edge, since 2 × 50 = 100 must not offer an empty page 3.
  for (const Case& c : {Case{0, false}, Case{50, false}, Case{51, true}, Case{100, true}}) {
    TransactionPager pager;
    pager.restart({.businessId = "b", .type = std::nullopt});
    auto first = pager.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->page, 1);
    EXPECT_EQ(first->args().pageSize, 50);
    EXPECT_EQ(first->args().after, std::nullopt);
    // While page 1 is outstanding, next() gives nothing. Otherwise two quick taps on "Load more"
    // would ask for the same page twice.
    EXPECT_FALSE(pager.next()) << "one request at a time";
    // The answer carries the generation of its request, which is how the pager knows that it
    // belongs to the current query. A total of 0 delivers an empty page, and that is still
    // accepted as a valid answer.
    ASSERT_TRUE(pager.accept(first->generation, page(1, std::min(c.total, 50), c.total)));
    EXPECT_EQ(pager.moreAvailable(), c.moreAfterFirst) << c.total;
    if (!c.moreAfterFirst) {
      EXPECT_FALSE(pager.next());
      continue;
    }
    auto second = pager.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page, 2);
    // The device's reader continues after the last row listed, by its keys.
    EXPECT_EQ(second->args().after, std::optional<std::string>("t1-49"));
    // The last page may be short: a total of 51 gives min(1, 50) = 1 row and ends with 51 rows
    // listed, and a total of 100 gives 50 rows and ends with 100.
    pager.accept(second->generation, page(2, std::min(c.total - 50, 50), c.total));
    EXPECT_EQ(pager.items().size(), static_cast<std::size_t>(std::min(c.total, 100)));
    EXPECT_FALSE(pager.moreAvailable());
  }
}

// A period's list (the day report reads one day so) asks every page for its days and its page
// size, a later page after the last row read.
TEST(TransactionPager, APeriodAndAPageSizeGoWithEveryPage) {
  // One day is asked for by giving the same date at both ends of the period.
  const year_month_day day = std::chrono::year{2025} / 6 / 14;
  TransactionPager pager;
  pager.restart({.businessId = "b", .from = day, .to = day, .pageSize = 200});
  auto first = pager.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->args().from, day);
  EXPECT_EQ(first->args().to, day);
  EXPECT_EQ(first->args().pageSize, 200);
  EXPECT_EQ(first->args().type, std::nullopt);
  // page() writes the default page size, so it is replaced here to match the 200 of the query.
  // With a total of 250, page 1 covers 200 rows and 50 are left, which makes the second request
  // possible.
  Paged<TransactionSummary> full = page(1, 200, 250);
  full.pageSize = 200;
  ASSERT_TRUE(pager.accept(first->generation, full));
  auto second = pager.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->args().from, day);
  EXPECT_EQ(second->args().pageSize, 200);
  EXPECT_EQ(second->args().after, std::optional<std::string>("t1-199"));
}

TEST(TransactionPager, ARowPushedOntoTheNextPageByANewTransactionIsListedOnce) {
  TransactionPager pager;
  pager.restart({.businessId = "b", .type = std::nullopt});
  const auto first = pager.next();
  ASSERT_TRUE(pager.accept(first->generation, page(1, 50, 100)));
  // A transaction posted meanwhile: page 2 now begins with the last row of page 1.
  Paged<TransactionSummary> second = page(2, 50, 101);
  // The repeated row goes in front and the last one is removed, so the page still has 50 rows:
  // "t1-49", then "t2-0" to "t2-48".
  second.items.insert(second.items.begin(), pager.items().back());
  second.items.pop_back();
  const auto request = pager.next();
  ASSERT_TRUE(pager.accept(request->generation, second));
  // 50 rows plus 50 rows less the repeated "t1-49" makes 99. The row keeps its first position, and
  // the new rows follow straight after it.
  ASSERT_EQ(pager.items().size(), 99u);
  EXPECT_EQ(pager.items()[49].id, "t1-49");
  EXPECT_EQ(pager.items()[50].id, "t2-0");
  // Two pages of 50 cover 100 of the 101 transactions, so a third page is still offered.
  EXPECT_TRUE(pager.moreAvailable());
}

// Each restart begins a new generation, and accept() and fail() return false for an answer from an
// earlier one. This test lets the old answer arrive last, the order in which it could otherwise
// overwrite the rows of the new filter.
TEST(TransactionPager, APageOfAnOlderQueryIsDroppedAndALaterFailureKeepsTheRows) {
  TransactionPager pager;
  pager.restart({.businessId = "b", .type = std::nullopt});
  const auto all = pager.next();
  ASSERT_TRUE(all);
  // The filter changes while page 1 of "all" is still on its way.
  pager.restart({.businessId = "b", .type = "Sale"});
  const auto sales = pager.next();
  ASSERT_TRUE(sales) << "a new query does not wait for the old request";
  EXPECT_EQ(sales->args().type, std::optional<std::string>("Sale"));
  Paged<TransactionSummary> salePage;
  salePage.items = {summary("s1", "Sale")};
  salePage.page = 1;
  salePage.pageSize = 50;
  // The total is larger than the page size although one row is delivered. 1 × 50 < 60 keeps page 2
  // available, which the failure part below needs.
  salePage.totalCount = 60;
  EXPECT_TRUE(pager.accept(sales->generation, salePage));
  EXPECT_FALSE(pager.accept(all->generation, page(1, 50, 80)));
  // A late failure is ignored just like a late page. If it were taken, the list would show an
  // error for a query the user has already left.
  EXPECT_FALSE(pager.fail(all->generation, std::make_exception_ptr(std::runtime_error("late"))));
  ASSERT_EQ(pager.items().size(), 1u);
  EXPECT_EQ(pager.items()[0].id, "s1");
  EXPECT_FALSE(pager.error());

  // Page 2 fails: page 1 stays, and the next request asks for page 2 again.
  const auto second = pager.next();
  ASSERT_TRUE(second);
  // This failure belongs to the current generation, so it is taken: the error is kept for display
  // and the rows stay. It also ends the outstanding request, without which next() would go on
  // returning nothing and a retry would be impossible.
  EXPECT_TRUE(pager.fail(second->generation, std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_EQ(pager.items().size(), 1u);
  EXPECT_TRUE(pager.error());
  const auto again = pager.next();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->page, 2);
}

TEST(AttachmentFile, SizesReadInKilobytesRoundedUp) {
  // A started kilobyte counts as a whole one: 1025 bytes are 1024 + 1 and read as 2, while 1024
  // stays 1. Zero is the one size that reads as 0, so a file with content never shows as 0 KB.
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {10 * 1024 * 1024, 10240}};
  for (const auto& [bytes, kb] : cases) EXPECT_EQ(attachmentSizeKb(bytes), kb) << bytes;
}

TEST(AttachmentFile, TooLargeEmptyAndUnreadableFilesAreRefusedBeforeSending) {
  QTemporaryDir dir;
  // Creates the file in the temporary folder and returns its full path. Opening it for writing is
  // enough to create an empty file, and resize() gives it a length without building the content in
  // memory. The file is closed when the lambda returns, before the reader opens it.
  const auto write = [&](const QString& name, qint64 size) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    if (size > 0) {
      EXPECT_TRUE(file.resize(size));
    }
    return file.fileName();
  };
  const QString good = write("receipt.pdf", 2048);
  const AttachmentFile read = readAttachmentFile(good);
  EXPECT_EQ(read.bytes.size(), 2048);
  EXPECT_EQ(read.fileName, "receipt.pdf");
  // The limit is inclusive: exactly kMaxAttachmentBytes is accepted, and one byte more is refused
  // as too large in the table below.
  EXPECT_EQ(readAttachmentFile(write("limit.png", kMaxAttachmentBytes)).bytes.size(),
            kMaxAttachmentBytes);

  using Kind = AttachmentFileError::Kind;
  const std::vector<std::pair<QString, Kind>> refused = {
      {write("big.jpg", kMaxAttachmentBytes + 1), Kind::tooLarge},
      {write("empty.png", 0), Kind::empty},
      {dir.filePath("missing.pdf"), Kind::unreadable},
      {dir.path(), Kind::unreadable},  // a folder
  };
  for (const auto& [path, kind] : refused) {
    try {
      readAttachmentFile(path);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << path.toStdString() << " was accepted";
    } catch (const AttachmentFileError& error) {
      EXPECT_EQ(error.kind(), kind) << path.toStdString();
    }
  }
}

TEST(CorrectionRoute, EachTypeGoesToItsFormOrToNone) {
  struct Case {
    const char* type;
    std::optional<std::string> customer;
    std::optional<std::string> supplier;
    std::optional<std::string> route;
  };
  // A route needs the party whose form it opens, so a sale without a customer has none. The ids "c
  // 1" and "t/1" hold characters that must be percent-encoded: the space becomes %20 and the slash
  // %2F, so an id stays one piece of the address.
  const std::vector<Case> cases = {
      {"Sale", "c 1", std::nullopt, "/customers/c%201/sale?correct=t%2F1"},
      {"Sale", std::nullopt, std::nullopt, std::nullopt},
      {"CustomerPayment", "c1", std::nullopt, "/customers/c1/payment?correct=t%2F1"},
      {"Purchase", std::nullopt, "s1", "/suppliers/s1/purchase?correct=t%2F1"},
      {"SupplierPayment", std::nullopt, "s1", "/suppliers/s1/payment?correct=t%2F1"},
      {"Income", std::nullopt, std::nullopt, "/transactions/new/income?correct=t%2F1"},
      {"Expense", std::nullopt, std::nullopt, "/transactions/new/expense?correct=t%2F1"},
      {"Reversal", std::nullopt, std::nullopt, std::nullopt},
      {"OwnerDeposit", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    TransactionDetails details;
    details.summary = summary("t/1", c.type);
    details.summary.customerId = c.customer;
    details.summary.supplierId = c.supplier;
    EXPECT_EQ(correctionRoute(details), c.route) << c.type;
  }
  TransactionDetails invoice;
  invoice.summary = summary("t1", "Sale");
  invoice.summary.customerId = "c1";
  // An empty InvoiceInfo is enough, because its presence decides and not its content. Without it
  // this sale would lead to the customer's sale form, as the first case of the table does.
  invoice.invoice = InvoiceInfo{};
  EXPECT_EQ(correctionRoute(invoice), std::nullopt);
}

TEST(CashMovementPlan, EachModePostsItsMovement) {
  CashAccountInfo account;
  account.id = "cash-1";
  account.currencyCode = "USD";
  account.balance = d("100");
  const year_month_day day{std::chrono::year{2025}, std::chrono::month{3}, std::chrono::day{4}};
  // `addMoney` matters to the owner mode and `reason` to the correct mode; the other modes get
  // values too, to show that these have no effect there. When `kind` is none, `posted` and
  // `increase` are not read.
  struct Case {
    MovementMode mode;
    const char* amount;
    bool addMoney;
    const char* reason;
    std::optional<std::string> kind;  // none: nothing is posted
    const char* posted;
    bool increase;
  };
  // In correct mode the amount typed is the counted balance, and the difference from the account's
  // 100 is posted: 120 gives 20 with increase, 80 gives 20 without it, and 0 gives 100 without it.
  // "100.00" equals the balance and "abc" is no number, so neither posts anything. The other modes
  // post the amount itself, with the grouping comma of "1,000" removed.
  const std::vector<Case> cases = {
      {MovementMode::owner, "25", true, "CountDifference", "Deposit", "25", false},
      {MovementMode::owner, "25", false, "CountDifference", "Withdrawal", "25", false},
      {MovementMode::move, "1,000", true, "CountDifference", "Transfer", "1000", false},
      {MovementMode::correct, "120", true, "CountDifference", "Correction", "20", true},
      {MovementMode::correct, "80", true, "OpeningBalance", "Correction", "20", false},
      {MovementMode::correct, "0", true, "CountDifference", "Correction", "100", false},
      {MovementMode::correct, "100.00", true, "CountDifference", std::nullopt, "0", false},
      {MovementMode::correct, "abc", true, "CountDifference", std::nullopt, "0", false},
  };
  for (const Case& c : cases) {
    // Target account, reason and rate are filled in for every mode, as a dialog may still hold
    // them after a change of mode. The checks below then show which of them the plan passes on:
    // the target for a move only, the reason for a correction only.
    CashMovementEntries entries;
    entries.mode = c.mode;
    entries.clientRequestId = "req-1";
    entries.date = day;
    entries.amountText = c.amount;
    entries.noteText = "counted";
    entries.rateText = "70.5";
    entries.foreign = true;
    entries.addMoney = c.addMoney;
    entries.targetId = "cash-2";
    entries.reason = c.reason;
    const std::optional<CashMovement> movement = planCashMovement(account, entries);
    if (!c.kind) {
      EXPECT_FALSE(movement) << c.amount;
      EXPECT_TRUE(cashDifference(c.amount, account.balance).isZero());
      continue;
    }
    ASSERT_TRUE(movement) << c.amount;
    EXPECT_EQ(movement->kind, *c.kind);
    // The amount has no sign. The direction of a correction is in `increase`, and that of an
    // owner's movement is in its kind, "Deposit" or "Withdrawal".
    EXPECT_EQ(movement->amount, d(c.posted)) << c.amount;
    EXPECT_EQ(movement->increase, c.increase) << c.amount;
    EXPECT_EQ(movement->clientRequestId, "req-1");
    EXPECT_EQ(movement->exchangeRate, std::optional(d("70.5")));
    EXPECT_EQ(movement->toCashAccountId,
              c.mode == MovementMode::move ? std::optional<std::string>("cash-2") : std::nullopt);
    EXPECT_EQ(movement->reason, c.mode == MovementMode::correct
                                    ? std::optional<std::string>(c.reason)
                                    : std::nullopt);
  }
  // `foreign` is not set here, and the typed rate is dropped although the account is still in USD.
  // The flag in the entries decides this, not the account's currency.
  CashMovementEntries local;
  local.amountText = "5";
  local.rateText = "70";
  EXPECT_FALSE(planCashMovement(account, local)->exchangeRate) << "no rate in the base currency";
}

TEST(LedgerSearch, AnAmountMatchesEitherAmountInAbsoluteValue) {
  TransactionSummary t = summary("t1");
  t.amount = d("5.00");
  t.baseAmount = d("350");
  // Amounts compare by value, so 5 finds 5.00 and 350.000 finds the base amount 350. The sign is
  // ignored on both sides: -5 finds 5.00, and 1500 finds -1500 below. A number must match whole,
  // so 50 does not find 350.
  EXPECT_TRUE(hasAmount(t, d("5")));
  EXPECT_TRUE(hasAmount(t, d("-5")));
  EXPECT_TRUE(hasAmount(t, d("350.000")));
  EXPECT_FALSE(hasAmount(t, d("50")));
  t.amount = d("-1500");
  EXPECT_TRUE(hasAmount(t, d("1500")));
}

}  // namespace
}  // namespace quenvar
