// The transaction list and the transaction detail. The list is read three ways, all giving what
// one statement over the business's transactions, newest first (date, then creation time, then
// rowid, descending), cut by LIMIT and OFFSET, would give:
//   - without a search text, the stored number of transactions per day and type
//     (ledger_transaction_days) gives the count, and the day in which the page starts: the page is
//     read from the date index from that day on, skipping only that day's earlier rows; a later
//     page asked for after a given row ("Load more") is read from the date index from that row's
//     keys on, skipping nothing, and is not counted (its totalCount only tells whether a further
//     page exists);
//   - with a search text of three characters or more, the full-text indexes give the matching
//     transactions (database/derived_tables.h: they match exactly what LIKE '%text%' matches).
//     When the business is the only one with transactions and no type is asked for, the
//     transactions' index gives each match under a key that sorts it by date and rowid: the
//     count and the page come from the keys, and only the transactions of the days the page
//     starts and ends on are read, for their creation times. Otherwise each match is looked up
//     for its ordering keys, which are sorted here. Either way the page's rows are read by rowid;
//   - with a shorter search text, which those indexes cannot look up, or when the index does not
//     hold every transaction (a row with an explicit rowid outside the keyed range), LIKE over
//     the transactions with LIMIT and OFFSET, counted by a second statement with the same
//     conditions.
// A search text's digits find the same digits in any script (Persian, Arabic-Indic, ASCII): the
// indexes are asked for the text in each script, LIKE compares texts with ASCII digits
// (database/reading_functions.h); letters stay as typed.
// The computed columns of each summary (the base amount and the names of its party, category and
// cash account) come from the page's own statement, by keyed lookups.
#include "core/date_display.h"
#include "database/derived_tables.h"
#include "database/reading_functions.h"
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_ledger_exception.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/minor.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quenvar {

namespace {

#define QUENVAR_SUMMARY_COLUMNS                                                                 \
  "SELECT t.id, t.type, t.status, t.number, t.date, t.description, t.reference, "               \
  "t.currency_code, t.exchange_rate, t.amount_minor, t.customer_id, t.supplier_id, "            \
  "t.sale_kind, t.cash_account_id, "                                                            \
  "(SELECT COALESCE(SUM(x.debit_minor), 0) FROM ledger_lines x WHERE x.transaction_id = t.id) " \
  "AS base_amount, "                                                                            \
  "(SELECT c.name FROM ledger_parties c WHERE c.id = t.customer_id "                            \
  "AND c.business_id = t.business_id) AS customer_name, "                                       \
  "(SELECT s.name FROM ledger_parties s WHERE s.id = t.supplier_id "                            \
  "AND s.business_id = t.business_id) AS supplier_name, "                                       \
  "(SELECT g.name FROM ledger_categories g WHERE g.id = t.category_id "                         \
  "AND g.business_id = t.business_id) AS category_name, "                                       \
  "(SELECT a.name FROM ledger_cash_accounts a WHERE a.id = t.cash_account_id "                  \
  "AND a.business_id = t.business_id) AS cash_account_name "

// ?1 business, ?2 from and ?3 to (stored date texts; the bounds of every stored date when
// none), ?4 type (none: any), ?5 the search pattern (none: no search; "\" escapes "%" and "_").
#define QUENVAR_MATCHES(column) "latin_digits(" column ") LIKE ?5 ESCAPE '\\' "
// The parties of the business ?1 whose name holds the pattern: a sale or a payment is found by
// the name every list shows on it.
#define QUENVAR_NAMED_PARTIES(pattern)                                                   \
  "SELECT p.id FROM ledger_parties p WHERE p.business_id = ?1 AND latin_digits(p.name) " \
  "LIKE " pattern " ESCAPE '\\'"
#define QUENVAR_LIST_CONDITIONS \
  "FROM ledger_transactions t "                                                                  \
  "WHERE t.business_id = ?1 AND t.date >= COALESCE(?2, '0000-00-00') "                           \
  "AND t.date <= COALESCE(?3, '9999-99-99') AND (?4 IS NULL OR t.type = ?4) "                    \
  "AND (?5 IS NULL OR " QUENVAR_MATCHES("COALESCE(t.number, '')")                                \
  "OR " QUENVAR_MATCHES("COALESCE(t.description, '')")                                           \
  "OR " QUENVAR_MATCHES("COALESCE(t.reference, '')")                                             \
  "OR t.id IN (SELECT il.transaction_id FROM ledger_invoice_lines il WHERE il.business_id = ?1 " \
  "AND (" QUENVAR_MATCHES("il.description") "OR " QUENVAR_MATCHES("COALESCE(il.ticket_number, '')") \
  "OR " QUENVAR_MATCHES("COALESCE(il.passenger, '')")                                            \
  ")) "                                                                                          \
  "OR t.id IN (SELECT i.transaction_id FROM ledger_invoices i WHERE i.business_id = ?1 "         \
  "AND " QUENVAR_MATCHES("COALESCE(i.walk_in_name, '')") ") "                                     \
  "OR t.customer_id IN (" QUENVAR_NAMED_PARTIES("?5") ") "                                        \
  "OR t.supplier_id IN (" QUENVAR_NAMED_PARTIES("?5") ")) "

constexpr std::string_view kPage = QUENVAR_SUMMARY_COLUMNS QUENVAR_LIST_CONDITIONS
    "ORDER BY t.date DESC, t.created_at DESC, t.rowid DESC LIMIT ?6 OFFSET ?7";
constexpr std::string_view kCount = "SELECT COUNT(*) AS n " QUENVAR_LIST_CONDITIONS;
constexpr std::string_view kOne =
    QUENVAR_SUMMARY_COLUMNS "FROM ledger_transactions t WHERE t.business_id = ? AND t.id = ?";
constexpr std::string_view kByRowid =
    QUENVAR_SUMMARY_COLUMNS "FROM ledger_transactions t WHERE t.rowid = ?";

// The days of the list, newest first, with their numbers of transactions: ?1 business, ?2 from,
// ?3 to, ?4 type.
constexpr std::string_view kDays =
    "SELECT date, SUM(transaction_count) AS n FROM ledger_transaction_days "
    "WHERE business_id = ?1 AND date >= COALESCE(?2, '0000-00-00') "
    "AND date <= COALESCE(?3, '9999-99-99') AND (?4 IS NULL OR type = ?4) "
    "GROUP BY date ORDER BY date DESC";
// A page that starts on day ?2: ?1 business, ?3 from, ?4 type, ?5 limit, ?6 the rows of that day
// before the page.
constexpr std::string_view kDayPage = QUENVAR_SUMMARY_COLUMNS
    "FROM ledger_transactions t WHERE t.business_id = ?1 AND t.date <= ?2 "
    "AND t.date >= COALESCE(?3, '0000-00-00') AND (?4 IS NULL OR t.type = ?4) "
    "ORDER BY t.date DESC, t.created_at DESC, t.rowid DESC LIMIT ?5 OFFSET ?6";

// The ordering keys of the row a page continues after (TransactionsQueryArgs::after).
constexpr std::string_view kAfterKey =
    "SELECT date, created_at, rowid AS seq FROM ledger_transactions "
    "WHERE business_id = ? AND id = ?";
// The page after the row whose keys are ?2 (date), ?3 (creation time), ?4 (rowid): ?1 business,
// ?5 from, ?6 to, ?7 type, ?8 limit. The row value starts the walk down the date index at that
// row, however deep in the list it lies.
constexpr std::string_view kAfterPage = QUENVAR_SUMMARY_COLUMNS
    "FROM ledger_transactions t WHERE t.business_id = ?1 "
    "AND (t.date, t.created_at, t.rowid) < (?2, ?3, ?4) "
    "AND t.date >= COALESCE(?5, '0000-00-00') AND t.date <= COALESCE(?6, '9999-99-99') "
    "AND (?7 IS NULL OR t.type = ?7) "
    "ORDER BY t.date DESC, t.created_at DESC, t.rowid DESC LIMIT ?8";

// The search text as one phrase of the full-text indexes, lowered as the indexes hold the texts.
constexpr std::string_view kPhrase =
    "SELECT '\"' || replace(lower(?), '\"', '\"\"') || '\"' AS phrase";

// Whether the transactions' index holds every transaction (no rowid outside the keyed range),
// and the lowest and highest business with transactions: four steps to the ends of two indexes.
constexpr std::string_view kSearchState =
    "SELECT (SELECT rowid FROM ledger_transactions ORDER BY rowid LIMIT 1) AS low_row, "
    "(SELECT rowid FROM ledger_transactions ORDER BY rowid DESC LIMIT 1) AS high_row, "
    "(SELECT business_id FROM ledger_transaction_days ORDER BY business_id LIMIT 1) AS low_business, "
    "(SELECT business_id FROM ledger_transaction_days ORDER BY business_id DESC LIMIT 1) "
    "AS high_business";

// The search keys the phrase ?1 finds in the transactions' own texts, in ascending order.
constexpr std::string_view kTextKeys =
    "SELECT rowid AS k FROM ledger_transactions_search WHERE ledger_transactions_search MATCH ?1 "
    "ORDER BY rowid";

// The transactions of the business ?1 whose invoice lines or invoice the phrase ?2 finds: each by
// a keyed lookup of its invoice row and of its transaction, with the column `selected` of `x`.
std::string invoiceMatches(const std::string& selected) {
  return "SELECT " + selected +
         " FROM ledger_invoice_lines il JOIN ledger_transactions x ON x.id = il.transaction_id "
         "WHERE il.business_id = ?1 AND il.rowid IN (SELECT rowid FROM "
         "ledger_invoice_lines_search WHERE ledger_invoice_lines_search MATCH ?2) "
         "UNION SELECT " + selected +
         " FROM ledger_invoices i JOIN ledger_transactions x ON x.id = i.transaction_id "
         "WHERE i.business_id = ?1 AND i.rowid IN (SELECT rowid FROM ledger_invoices_search "
         "WHERE ledger_invoices_search MATCH ?2)";
}

// The search keys of the invoice matches (database/derived_tables.h).
const std::string& invoiceKeys() {
  static const std::string* const query =
      new std::string(invoiceMatches(transactionSearchKey("x") + " AS k"));
  return *query;
}

// The ordering keys of every transaction the phrase ?2 finds: ?1 business, ?3 from, ?4 to, ?5
// type. The matches are looked up one by one (CROSS JOIN keeps that order): by the business's date
// index the planner would step through every transaction of the business.
const std::string& searchKeys() {
  static const std::string* const query = new std::string(
      "SELECT t.rowid AS seq, t.date, t.created_at FROM (SELECT CASE WHEN rowid >= " +
      std::to_string(kSearchKeyRowSpan) + " THEN rowid % " + std::to_string(kSearchKeyRowSpan) +
      " ELSE rowid END AS rid FROM ledger_transactions_search WHERE ledger_transactions_search "
      "MATCH ?2 UNION " + invoiceMatches("x.rowid") +
      // ?6: the pattern of a party's name, when one matches (none: no party).
      " UNION SELECT x.rowid FROM ledger_transactions x WHERE ?6 IS NOT NULL AND "
      "x.business_id = ?1 AND (x.customer_id IN (" QUENVAR_NAMED_PARTIES("?6") ") "
      "OR x.supplier_id IN (" QUENVAR_NAMED_PARTIES("?6") "))"
      ") h CROSS JOIN ledger_transactions t ON t.rowid = h.rid "
      "WHERE t.business_id = ?1 AND t.date >= COALESCE(?3, '0000-00-00') "
      "AND t.date <= COALESCE(?4, '9999-99-99') AND (?5 IS NULL OR t.type = ?5)");
  return *query;
}

// Whether a party of the business ?1 has a name holding the pattern ?2.
constexpr std::string_view kPartyNamed =
    "SELECT 1 AS hit FROM ledger_parties WHERE business_id = ?1 "
    "AND latin_digits(name) LIKE ?2 ESCAPE '\\' "
    "LIMIT 1";

constexpr std::string_view kCreatedAt =
    "SELECT created_at FROM ledger_transactions WHERE rowid = ?";

#undef QUENVAR_LIST_CONDITIONS
#undef QUENVAR_MATCHES
#undef QUENVAR_NAMED_PARTIES
#undef QUENVAR_SUMMARY_COLUMNS

constexpr std::string_view kJournalLines =
    "SELECT a.code, a.name, l.debit_minor, l.credit_minor, l.foreign_credit_minor "
    "FROM ledger_lines l JOIN ledger_accounts a ON a.id = l.account_id "
    "WHERE l.transaction_id = ? ORDER BY l.line_number";

// The allocations of the payment the transaction records, in the order they were made.
constexpr std::string_view kAllocations =
    "SELECT a.target_transaction_id, t.number, a.amount_minor "
    "FROM ledger_payments p JOIN ledger_allocations a ON a.payment_id = p.id "
    "LEFT JOIN ledger_transactions t ON t.id = a.target_transaction_id "
    "WHERE p.transaction_id = ? AND p.business_id = ? ORDER BY a.rowid";

constexpr std::string_view kInvoice =
    "SELECT subtotal_minor, discount_minor, tax_rate, tax_minor, walk_in_name "
    "FROM ledger_invoices WHERE business_id = ? AND transaction_id = ?";

constexpr std::string_view kInvoiceLines =
    "SELECT il.description, il.quantity_minor, il.unit_price_minor, il.discount_minor, "
    "il.amount_minor, il.cost_minor, il.unit, s.name AS supplier_name, il.passenger, "
    "il.ticket_number, il.travel_date FROM ledger_invoice_lines il "
    "LEFT JOIN ledger_parties s ON s.id = il.supplier_id AND s.business_id = il.business_id "
    "WHERE il.business_id = ? AND il.transaction_id = ? ORDER BY il.line_number";

// The number of characters (code points) of a UTF-8 text.
std::size_t codePoints(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

TransactionSummary summaryOf(const SqlRow& row, Date date) {
  TransactionSummary summary;
  summary.id = row.text("id");
  summary.saleKind = row.optionalText("sale_kind");
  summary.cashAccountId = row.optionalText("cash_account_id");
  summary.type = row.text("type");
  summary.status = row.text("status");
  summary.number = row.optionalText("number");
  summary.date = date;
  summary.description = row.optionalText("description");
  summary.reference = row.optionalText("reference");
  summary.currencyCode = row.text("currency_code");
  summary.exchangeRate = Decimal::parse(row.text("exchange_rate"));
  summary.amount = Minor::toDecimal(row.integer("amount_minor"));
  summary.baseAmount = Minor::toDecimal(row.integer("base_amount"));
  summary.customerId = row.optionalText("customer_id");
  summary.customerName = row.optionalText("customer_name");
  summary.supplierId = row.optionalText("supplier_id");
  summary.supplierName = row.optionalText("supplier_name");
  summary.categoryName = row.optionalText("category_name");
  summary.cashAccountName = row.optionalText("cash_account_name");
  return summary;
}

// ((year * 32 + month) * 64 + day) of a date text that has a search key, as the key holds it.
std::optional<std::int64_t> dayOf(std::string_view date) {
  const auto digit = [&date](std::size_t i) { return date[i] >= '0' && date[i] <= '9'; };
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || date[5] > '1' || date[8] > '3') {
    return std::nullopt;
  }
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!digit(i)) return std::nullopt;
  }
  const auto number = [&date](std::size_t at, std::size_t length) {
    std::int64_t n = 0;
    for (std::size_t i = at; i < at + length; ++i) n = n * 10 + (date[i] - '0');
    return n;
  };
  return (number(0, 4) * 32 + number(5, 2)) * 64 + number(8, 2);
}

// The search of the only business with transactions, without a type: the keys of the matches
// (database/derived_tables.h) sort them by date and rowid; only the days the page starts and
// ends on are read for their creation times. Gives the page's rowids and sets the total; false,
// with nothing set, when a match or a bound has no dated key (the caller then looks every match
// up).
bool searchInDateOrder(Sql& sql, const std::string& businessId, const std::string& phrase,
                       const TransactionsQueryArgs& query, std::int64_t limit,
                       std::int64_t offset, std::int64_t& total,
                       std::vector<std::int64_t>& rowids) {
  constexpr std::int64_t span = kSearchKeyRowSpan;
  std::int64_t low = span;
  std::int64_t high = std::numeric_limits<std::int64_t>::max();
  if (query.from) {
    const auto day = dayOf(dateText(*query.from));
    if (!day) return false;
    low = (*day + 1) * span;
  }
  if (query.to) {
    const auto day = dayOf(dateText(*query.to));
    if (!day) return false;
    high = (*day + 2) * span - 1;
  }
  std::vector<std::int64_t> keys;
  sql.forEachInPlace(kTextKeys, {phrase},
                     [&keys](const SqlCursor& row) { keys.push_back(row.integer("k")); });
  std::vector<std::int64_t> invoiced;
  sql.forEachInPlace(invoiceKeys(), {businessId, phrase}, [&invoiced](const SqlCursor& row) {
    invoiced.push_back(row.optionalInteger("k").value_or(-1));
  });
  if (!invoiced.empty()) {
    std::sort(invoiced.begin(), invoiced.end());
    std::vector<std::int64_t> merged;
    merged.reserve(keys.size() + invoiced.size());
    std::set_union(keys.begin(), keys.end(), invoiced.begin(), invoiced.end(),
                   std::back_inserter(merged));
    keys = std::move(merged);
  }
  if (!keys.empty() && keys.front() < span) return false;  // an undated match

  // Newest first: the keys within the dates, from the highest down.
  const auto first = std::lower_bound(keys.begin(), keys.end(), low);
  const auto last = std::upper_bound(first, keys.end(), high);
  const std::vector<std::int64_t> ordered(std::make_reverse_iterator(last),
                                          std::make_reverse_iterator(first));
  total = static_cast<std::int64_t>(ordered.size());
  if (limit == 0 || offset >= total) return true;
  const auto begin = static_cast<std::size_t>(offset);
  const auto end = static_cast<std::size_t>(std::min(offset + limit, total));

  // The page with the rest of the days it starts and ends on, in full order: date, creation time
  // and rowid, newest first.
  const auto dayAt = [&ordered](std::size_t i) { return ordered[i] / span; };
  std::size_t groupBegin = begin;
  while (groupBegin > 0 && dayAt(groupBegin - 1) == dayAt(begin)) --groupBegin;
  std::size_t groupEnd = end;
  while (groupEnd < ordered.size() && dayAt(groupEnd) == dayAt(end - 1)) ++groupEnd;
  struct Entry {
    std::int64_t day;
    std::string createdAt;
    std::int64_t seq;
  };
  std::vector<Entry> group;
  group.reserve(groupEnd - groupBegin);
  for (std::size_t i = groupBegin; i < groupEnd; ++i) {
    const std::int64_t seq = ordered[i] % span;
    group.push_back({dayAt(i), sql.selectSingle(kCreatedAt, {seq}).text("created_at"), seq});
  }
  std::sort(group.begin(), group.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.day, a.createdAt, a.seq) > std::tie(b.day, b.createdAt, b.seq);
  });
  for (std::size_t i = begin; i < end; ++i) rowids.push_back(group[i - groupBegin].seq);
  return true;
}

// The search of any business, type or dates: every match looked up for its ordering keys, which
// are sorted here. Gives the page's rowids and sets the total.
void searchByLookups(Sql& sql, const std::string& businessId, const std::string& phrase,
                     const SqlArgs& filters, const SqlValue& partyPattern, std::int64_t limit,
                     std::int64_t offset, std::int64_t& total, std::vector<std::int64_t>& rowids) {
  struct Key {
    std::string date;
    std::string createdAt;
    std::int64_t seq;
  };
  std::vector<Key> keys;
  sql.forEachInPlace(searchKeys(),
                     {businessId, phrase, filters[0], filters[1], filters[2], partyPattern},
                     [&keys](const SqlCursor& row) {
                       keys.push_back({std::string(row.text("date")),
                                       std::string(row.text("created_at")), row.integer("seq")});
                     });
  total = static_cast<std::int64_t>(keys.size());
  if (limit == 0 || offset >= total) return;
  const auto newerFirst = [](const Key& a, const Key& b) {
    return std::tie(a.date, a.createdAt, a.seq) > std::tie(b.date, b.createdAt, b.seq);
  };
  const auto first = keys.begin() + offset;
  const auto last = keys.begin() + std::min<std::int64_t>(offset + limit, total);
  std::nth_element(keys.begin(), first, keys.end(), newerFirst);
  std::partial_sort(first, last, keys.end(), newerFirst);
  for (auto key = first; key != last; ++key) rowids.push_back(key->seq);
}

}  // namespace

Paged<TransactionSummary> LocalLedgerReader::transactions(
    Sql& sql, const std::string& businessId, const TransactionsQueryArgs& query) const {
  std::string text;
  if (query.search) text = trimText(*query.search);
  if (!text.empty()) prepareReading(sql);
  SqlValue from;
  if (query.from) from = dateText(*query.from);
  SqlValue to;
  if (query.to) to = dateText(*query.to);
  const SqlValue type = query.type ? SqlValue(*query.type) : SqlValue();

  Paged<TransactionSummary> page;
  page.page = query.page;
  page.pageSize = query.pageSize;
  // A negative LIMIT would read the whole book; a page before the first is the first.
  const std::int64_t limit = std::max(query.pageSize, 0);
  const std::int64_t offset = limit * (std::max(query.page, 1) - std::int64_t{1});
  const auto add = [&page](const SqlRow& row) {
    page.items.push_back(summaryOf(row, storedDate(row.text("date"))));
  };

  if (text.empty()) {
    // A later page continues after the last row of the one before, found by its keys, without
    // counting the list again (the count goes through every day of the book): one row more than
    // the page tells whether a further page exists. A row no longer there (removed since) leaves
    // the page to its number.
    if (query.after && query.page > 1 && limit > 0) {
      if (const auto key = sql.selectOptional(kAfterKey, {businessId, *query.after})) {
        sql.forEach(kAfterPage,
                    {businessId, key->text("date"), key->text("created_at"), key->integer("seq"),
                     from, to, type, limit + 1},
                    add);
        const bool more = static_cast<std::int64_t>(page.items.size()) > limit;
        if (more) page.items.pop_back();
        page.totalCount = offset + static_cast<std::int64_t>(page.items.size()) + (more ? 1 : 0);
        return page;
      }
    }
    // The days newest first: the count, and the day the page starts on with the rows before it.
    std::optional<std::string> startDay;
    std::int64_t before = 0;
    sql.forEach(kDays, {businessId, from, to, type}, [&](const SqlRow& day) {
      const std::int64_t count = day.integer("n");
      if (!startDay && page.totalCount + count > offset) {
        startDay = day.text("date");
        before = page.totalCount;
      }
      page.totalCount += count;
    });
    if (limit == 0 || !startDay) return page;
    sql.forEach(kDayPage, {businessId, *startDay, from, type, limit, offset - before}, add);
    return page;
  }

  // Digits of any script find the same digits: one phrase per script, any of them matching.
  std::string phrase;
  for (const std::string& form : searchForms(text)) {
    if (!phrase.empty()) phrase += " OR ";
    phrase += sql.selectSingle(kPhrase, {form}).text("phrase");
  }
  const std::string latin = toLatinDigits(text);
  const SqlRow state = sql.selectSingle(kSearchState);
  // An index without every transaction (a row with an explicit rowid out of the keyed range)
  // cannot answer: the search reads the table itself.
  const bool indexed = codePoints(text) >= 3 &&
                       state.optionalInteger("low_row").value_or(0) >= 0 &&
                       state.optionalInteger("high_row").value_or(0) < kSearchKeyRowSpan;
  if (!indexed) {
    const SqlValue pattern = likeContaining(latin);
    page.totalCount = sql.selectSingle(kCount, {businessId, from, to, type, pattern}).integer("n");
    if (limit == 0 || offset >= page.totalCount) return page;
    sql.forEach(kPage, {businessId, from, to, type, pattern, limit, offset}, add);
    return page;
  }
  // A party's name that holds the text brings the party's transactions too.
  const SqlValue named = likeContaining(latin);
  const SqlValue partyPattern =
      sql.selectOptional(kPartyNamed, {businessId, named}) ? named : SqlValue();
  // The only business with transactions, searched without a type: the matches come in date
  // order from the index itself.
  std::vector<std::int64_t> rowids;
  if (!partyPattern.isNull() || !type.isNull() ||
      state.optionalText("low_business") != businessId ||
      state.optionalText("high_business") != businessId ||
      !searchInDateOrder(sql, businessId, phrase, query, limit, offset, page.totalCount, rowids)) {
    searchByLookups(sql, businessId, phrase, {from, to, type}, partyPattern, limit, offset,
                    page.totalCount, rowids);
  }
  for (const std::int64_t rowid : rowids) sql.forEach(kByRowid, {rowid}, add);
  return page;
}

TransactionDetails LocalLedgerReader::transaction(Sql& sql, const std::string& businessId,
                                                  const std::string& transactionId) const {
  auto row = sql.selectOptional(kOne, {businessId, transactionId});
  if (!row) throw LocalLedgerException("transaction_not_found", "Transaction not found.");

  TransactionDetails details;
  details.summary = summaryOf(*row, storedDate(row->text("date")));
  sql.forEach(kJournalLines, {transactionId}, [&details](const SqlRow& line) {
    details.lines.push_back({line.text("code"), line.text("name"),
                             Minor::toDecimal(line.integer("debit_minor")),
                             Minor::toDecimal(line.integer("credit_minor")),
                             Minor::toDecimal(line.integer("foreign_credit_minor"))});
  });
  sql.forEach(kAllocations, {transactionId, businessId}, [&details](const SqlRow& allocation) {
    details.allocations.push_back({allocation.text("target_transaction_id"),
                                   allocation.optionalText("number"),
                                   Minor::toDecimal(allocation.integer("amount_minor"))});
  });
  // Attachments live on the server only.
  details.invoice = invoice(sql, businessId, transactionId);
  return details;
}

std::optional<InvoiceInfo> LocalLedgerReader::invoice(Sql& sql, const std::string& businessId,
                                                      const std::string& transactionId) {
  auto header = sql.selectOptional(kInvoice, {businessId, transactionId});
  if (!header) return std::nullopt;
  const std::int64_t subtotal = header->integer("subtotal_minor");
  const std::int64_t discount = header->integer("discount_minor");
  const std::int64_t tax = header->integer("tax_minor");

  InvoiceInfo info;
  info.subtotal = Minor::toDecimal(subtotal);
  info.discount = Minor::toDecimal(discount);
  info.taxRate = Decimal::parse(header->text("tax_rate"));
  info.taxAmount = Minor::toDecimal(tax);
  info.total = Minor::toDecimal(subtotal + tax - discount);
  info.walkInName = header->optionalText("walk_in_name");
  sql.forEach(kInvoiceLines, {businessId, transactionId}, [&info](const SqlRow& row) {
    InvoiceLineInfo line;
    line.description = row.text("description");
    line.quantity = Minor::toDecimal(row.integer("quantity_minor"));
    line.unitPrice = Minor::toDecimal(row.integer("unit_price_minor"));
    line.discount = Minor::toDecimal(row.integer("discount_minor"));
    line.amount = Minor::toDecimal(row.integer("amount_minor"));
    line.cost = Minor::toDecimal(row.integer("cost_minor"));
    line.unit = row.optionalText("unit");
    line.supplierName = row.optionalText("supplier_name");
    line.passenger = row.optionalText("passenger");
    line.ticketNumber = row.optionalText("ticket_number");
    if (auto travel = row.optionalText("travel_date")) line.travelDate = storedDate(*travel);
    info.lines.push_back(std::move(line));
  });
  return info;
}

}  // namespace quenvar
