// The transaction list read from the stored day counts and the search indexes gives, for random
// filters, pages and search texts, exactly what one statement over the transactions with LIKE,
// ORDER BY and LIMIT/OFFSET gives - the items in order and the count - on a book written by the
// engine (sales, expenses, invoices with passengers and walk-in names, reversals) and then
// changed under the reader as a replica changes it (texts, dates and types rewritten, rows
// deleted). Texts mix case, Dari and Pashto, and letters outside ASCII that LIKE does not fold;
// a search also finds the transactions of the parties whose names hold it.
#include "engine_fixture.h"

#include "database/derived_tables.h"
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_ledger_reader.h"

#include <algorithm>
#include <functional>
#include <random>

namespace quenvar::testing {
namespace {

const std::vector<std::string> kTexts = {
    "Cement sold", "CEMENT bags", "cement", "آرد و برنج", "چای سبز", "د غنمو اوړه", "Çimento",
    "ÄBC wholesale", "äbc retail", "Rent 100% paid", "under_score", "Tea", "Sugar and tea"};

// The list as one statement: the conditions and order the reader keeps.
constexpr std::string_view kReference =
    "SELECT t.id FROM ledger_transactions t WHERE t.business_id = ?1 "
    "AND t.date >= COALESCE(?2, '0000-00-00') AND t.date <= COALESCE(?3, '9999-99-99') "
    "AND (?4 IS NULL OR t.type = ?4) AND (?5 IS NULL "
    "OR COALESCE(t.number, '') LIKE ?5 ESCAPE '\\' "
    "OR COALESCE(t.description, '') LIKE ?5 ESCAPE '\\' "
    "OR COALESCE(t.reference, '') LIKE ?5 ESCAPE '\\' "
    "OR t.id IN (SELECT il.transaction_id FROM ledger_invoice_lines il WHERE il.business_id = ?1 "
    "AND (il.description LIKE ?5 ESCAPE '\\' OR COALESCE(il.ticket_number, '') LIKE ?5 ESCAPE '\\' "
    "OR COALESCE(il.passenger, '') LIKE ?5 ESCAPE '\\')) "
    "OR t.id IN (SELECT i.transaction_id FROM ledger_invoices i WHERE i.business_id = ?1 "
    "AND COALESCE(i.walk_in_name, '') LIKE ?5 ESCAPE '\\') "
    "OR EXISTS (SELECT 1 FROM ledger_parties p WHERE p.business_id = ?1 "
    "AND p.id IN (t.customer_id, t.supplier_id) AND p.name LIKE ?5 ESCAPE '\\')) "
    "ORDER BY t.date DESC, t.created_at DESC, t.rowid DESC";

class TransactionListTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness("AFN");
    other_ = newBusiness("AFN");
    customer_ = addParty(business_, LocalPartyKind::customer, "AFN");
    otherCustomer_ = addParty(other_, LocalPartyKind::customer, "AFN");
    for (int i = 0; i < 160; ++i) post(i % 9 == 0 ? other_ : business_);
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  std::string text() { return kTexts[pick(kTexts.size())]; }
  std::chrono::year_month_day day() {
    return ymd(2024, static_cast<unsigned>(pick(3) + 1), static_cast<unsigned>(pick(5) + 1));
  }

  void post(const std::string& business) {
    const bool main = business == business_;
    clock_.advance(std::chrono::seconds(pick(2)));  // some share a creation time
    switch (pick(4)) {
      case 0: {
        InvoiceInput in;
        in.date = day();
        InvoiceLineInput line;
        line.description = text();
        line.quantity = dec("1");
        line.unitPrice = dec("250");
        line.categoryId = categoryId(business, "Sales");
        if (pick(2) == 0) line.passenger = text();
        if (pick(2) == 0) line.ticketNumber = "TK-" + std::to_string(pick(1000));
        in.lines = {line};
        if (pick(2) == 0) {
          in.walkInName = text();
        } else {
          in.customerId = main ? customer_ : otherCustomer_;
        }
        in.cashAccountId = cashBoxId(business);
        in.paidAmount = in.customerId ? dec("0") : dec("250");
        in.clientRequestId = "invoice-" + std::to_string(++requests_);
        in.paymentRequestId = "payment-" + std::to_string(requests_);
        ids_.push_back(engine().recordInvoice(sql(), business, in));
        break;
      }
      case 1: {
        MoneyInput input = money("40");
        input.date = day();
        input.cashAccountId = cashBoxId(business);
        input.categoryId = categoryId(business, "Rent");
        input.description = text();
        ids_.push_back(engine().recordExpense(sql(), business, input));
        break;
      }
      default: {
        MoneyInput input = money("100");
        input.date = day();
        input.customerId = main ? customer_ : otherCustomer_;
        input.categoryId = categoryId(business, "Sales");
        if (pick(3) != 0) input.description = text();
        if (pick(3) == 0) input.reference = text();
        ids_.push_back(engine().recordSale(sql(), business, input));
        break;
      }
    }
  }

  std::vector<std::string> reference(const TransactionsQueryArgs& query) {
    SqlValue pattern;
    if (query.search && !trimText(*query.search).empty()) {
      pattern = likeContaining(trimText(*query.search));
    }
    SqlValue from, to;
    if (query.from) from = dateText(*query.from);
    if (query.to) to = dateText(*query.to);
    std::vector<std::string> ids;
    sql().forEach(kReference,
                  {business_, from, to, query.type ? SqlValue(*query.type) : SqlValue(), pattern},
                  [&](const SqlRow& row) { ids.push_back(row.text("id")); });
    return ids;
  }

  // Random queries: the reader's pages equal the reference cut to the same page.
  void expectListsAgree(const std::string& when, int queries) {
    const LocalLedgerReader reader(nullptr, nullptr);
    const std::vector<std::string> searches = {
        "cem", "CEMENT", " Cement ", "äbc", "ÄBC", "برنج", "اوړه", "100%", "r_s", "TK-",
        "INV", "ea", "t", "%", "nothing here", "چای سبز"};
    for (int q = 0; q < queries; ++q) {
      TransactionsQueryArgs query;
      if (pick(2) == 0) query.search = searches[pick(searches.size())];
      if (pick(4) == 0) query.type = pick(2) == 0 ? "Sale" : "Expense";
      if (pick(4) == 0) query.from = ymd(2024, 2, 1);
      if (pick(4) == 0) query.to = ymd(2024, 2, static_cast<unsigned>(pick(5) + 1));
      query.pageSize = static_cast<int>(pick(4) == 0 ? 0 : pick(30) + 1);
      query.page = static_cast<int>(pick(12));  // 0 reads as the first page
      const std::vector<std::string> all = reference(query);
      const auto page = reader.transactions(sql(), business_, query);
      std::vector<std::string> got;
      for (const auto& item : page.items) got.push_back(item.id);
      const std::size_t start =
          static_cast<std::size_t>(query.pageSize) * static_cast<std::size_t>(std::max(query.page, 1) - 1);
      std::vector<std::string> expected;
      for (std::size_t i = start; i < all.size() && i < start + query.pageSize; ++i) {
        expected.push_back(all[i]);
      }
      SCOPED_TRACE(when + ": search \"" + query.search.value_or("") + "\" type " +
                   query.type.value_or("any") + " page " + std::to_string(query.page) + " of " +
                   std::to_string(query.pageSize));
      EXPECT_EQ(page.totalCount, static_cast<std::int64_t>(all.size()));
      EXPECT_EQ(got, expected);
      for (const auto& item : page.items) {
        // Each summary is whole, as the single-transaction read gives it.
        EXPECT_EQ(reader.transaction(sql(), business_, item.id).summary.baseAmount,
                  item.baseAmount);
      }
    }
  }

  // Walks the whole list as "Load more" does, each page after the last id of the one before, for
  // random types, dates and page sizes: every row once, in the list's order, the list's count
  // on the first page and on each later one whether a further page exists. A transaction posted
  // between two pages (`between`) moves nothing: each page holds the rows that follow its
  // `after` in the list as it stands.
  void expectKeyPagesWalkTheList(const std::string& when, int walks,
                                 const std::function<void()>& between = {}) {
    const LocalLedgerReader reader(nullptr, nullptr);
    for (int w = 0; w < walks; ++w) {
      TransactionsQueryArgs query;
      if (pick(3) == 0) query.type = pick(2) == 0 ? "Sale" : "Expense";
      if (pick(4) == 0) query.from = ymd(2024, 2, 1);
      if (pick(4) == 0) query.to = ymd(2024, 3, static_cast<unsigned>(pick(5) + 1));
      query.pageSize = static_cast<int>(std::vector<std::size_t>{1, 7, 50}[pick(3)]);
      SCOPED_TRACE(when + ": type " + query.type.value_or("any") + ", pages of " +
                   std::to_string(query.pageSize));
      std::vector<std::string> walked;
      for (query.page = 1;; ++query.page) {
        if (query.page > 1 && between) between();
        const std::vector<std::string> all = reference(query);
        std::size_t start = 0;
        if (query.page > 1) {
          query.after = walked.back();
          const auto last = std::find(all.begin(), all.end(), walked.back());
          start = static_cast<std::size_t>(last - all.begin()) + 1;
        }
        const auto page = reader.transactions(sql(), business_, query);
        std::vector<std::string> got;
        for (const auto& item : page.items) got.push_back(item.id);
        std::vector<std::string> expected;
        for (std::size_t i = start;
             i < all.size() && expected.size() < static_cast<std::size_t>(query.pageSize); ++i) {
          expected.push_back(all[i]);
        }
        ASSERT_EQ(got, expected) << "page " << query.page;
        if (query.page == 1) {
          EXPECT_EQ(page.totalCount, static_cast<std::int64_t>(all.size()));
        }
        EXPECT_EQ(page.hasNextPage(), start + got.size() < all.size()) << "page " << query.page;
        walked.insert(walked.end(), got.begin(), got.end());
        if (!page.hasNextPage()) break;
      }
      if (!between) {
        EXPECT_EQ(walked, reference(query)) << "the whole list, once";
      }
    }
  }

  std::string business_, other_, customer_, otherCustomer_;
  std::vector<std::string> ids_;
  std::mt19937_64 random_{0x1157};
};

TEST_F(TransactionListTest, PagesAndSearchesEqualOneStatementWithLikeAndOffset) {
  expectListsAgree("as posted", 250);
  for (int i = 0; i < 12; ++i) {
    const std::string id = ids_[pick(ids_.size())];
    try {
      engine().reverse(sql(), transaction(id).businessId, id, text());
    } catch (const LocalLedgerException&) {
      // Already reversed, or a reversal: refused, nothing written.
    }
  }
  expectListsAgree("after reversals", 80);

  // Rows changed under the reader as the replica writer changes them.
  for (int i = 0; i < 25; ++i) {
    sql().execute(
        "UPDATE ledger_transactions SET description = ?, reference = ?, date = ?, type = ? "
        "WHERE id = ?",
        {text(), pick(2) == 0 ? SqlValue(text()) : SqlValue(), dateText(day()),
         pick(2) == 0 ? "Sale" : "Income", ids_[pick(ids_.size())]});
    sql().execute(
        "UPDATE ledger_invoice_lines SET passenger = ?, description = ? WHERE rowid = "
        "(SELECT rowid FROM ledger_invoice_lines ORDER BY random() LIMIT 1)",
        {text(), text()});
  }
  sql().execute(
      "DELETE FROM ledger_invoice_lines WHERE rowid IN "
      "(SELECT rowid FROM ledger_invoice_lines ORDER BY random() LIMIT 5)");
  expectListsAgree("after rewrites", 120);
}

TEST_F(TransactionListTest, LoadMoreAfterTheLastRowWalksTheListOnceInOrder) {
  expectKeyPagesWalkTheList("as posted", 30);
  // Rows of one day with one creation time, ordered by their rowids alone.
  sql().execute(
      "UPDATE ledger_transactions SET date = '2024-02-02', created_at = '2024-05-10T09:00:00.000Z' "
      "WHERE rowid IN (SELECT rowid FROM ledger_transactions ORDER BY random() LIMIT 60)");
  expectKeyPagesWalkTheList("equal dates and creation times", 30);
  expectKeyPagesWalkTheList("posted between pages", 6, [this] { post(business_); });

  // A page after a row that is gone (removed by a pull since) is the page of its number.
  const LocalLedgerReader reader(nullptr, nullptr);
  TransactionsQueryArgs byNumber;
  byNumber.pageSize = 7;
  byNumber.page = 3;
  TransactionsQueryArgs afterGone = byNumber;
  afterGone.after = "removed-since";
  std::vector<std::string> expected, got;
  for (const auto& item : reader.transactions(sql(), business_, byNumber).items) {
    expected.push_back(item.id);
  }
  for (const auto& item : reader.transactions(sql(), business_, afterGone).items) {
    got.push_back(item.id);
  }
  EXPECT_EQ(expected.size(), 7u);
  EXPECT_EQ(got, expected);
}

// A business alone in its book: the search takes its matches in date order from the index's keys
// and reads only the days its page starts and ends on. Many transactions share a day; creation
// times written out of the rows' order (as a replica writes them) order each day; a transaction
// with an explicit rowid beyond the index's keys sends the search to the table itself until it
// is gone.
class OneBusinessSearchTest : public TransactionListTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = other_ = newBusiness("AFN");
    customer_ = otherCustomer_ = addParty(business_, LocalPartyKind::customer, "AFN");
    for (int i = 0; i < 160; ++i) post(business_);
  }
};

TEST_F(OneBusinessSearchTest, PagesInDateOrderEqualOneStatementWithLike) {
  expectListsAgree("as posted", 200);
  for (int i = 0; i < 60; ++i) {
    sql().execute("UPDATE ledger_transactions SET created_at = ? WHERE id = ?",
                  {"2024-05-10T09:00:0" + std::to_string(pick(4)) + ".000Z", ids_[pick(ids_.size())]});
  }
  expectListsAgree("creation times rewritten", 150);

  const std::string beyond = "beyond-the-keys";
  sql().execute(
      "INSERT INTO ledger_transactions (rowid, id, business_id, type, status, number, date, "
      "description, currency_code, exchange_rate, amount_minor, created_at) VALUES "
      "(?, ?, ?, 'Expense', 'Posted', 'EXP-X', '2024-02-03', 'Cement sold', 'AFN', '1', 0, "
      "'2024-05-10T09:00:00.000Z')",
      {kSearchKeyRowSpan + 1, beyond, business_});
  expectListsAgree("a rowid beyond the keys", 60);
  sql().execute("DELETE FROM ledger_transactions WHERE id = ?", {beyond});
  expectListsAgree("without it", 40);
}

}  // namespace
}  // namespace quenvar::testing
