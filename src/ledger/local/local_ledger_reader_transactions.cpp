// The transaction list and the transaction detail. A page is cut in the database (LIMIT and
// OFFSET over the business's transactions, newest first) and counted by a second statement with
// the same conditions; the computed columns of each summary (the base amount and the names of
// its party, category and cash account) come from the page's own statement, by keyed lookups.
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_ledger_exception.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/minor.h"

#include <algorithm>
#include <string>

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
#define QUENVAR_MATCHES "LIKE ?5 ESCAPE '\\' "
#define QUENVAR_LIST_CONDITIONS                                                                  \
  "FROM ledger_transactions t "                                                                  \
  "WHERE t.business_id = ?1 AND t.date >= COALESCE(?2, '0000-00-00') "                           \
  "AND t.date <= COALESCE(?3, '9999-99-99') AND (?4 IS NULL OR t.type = ?4) "                    \
  "AND (?5 IS NULL OR COALESCE(t.number, '') " QUENVAR_MATCHES                                   \
  "OR COALESCE(t.description, '') " QUENVAR_MATCHES                                              \
  "OR COALESCE(t.reference, '') " QUENVAR_MATCHES                                                \
  "OR t.id IN (SELECT il.transaction_id FROM ledger_invoice_lines il WHERE il.business_id = ?1 " \
  "AND (il.description " QUENVAR_MATCHES "OR COALESCE(il.ticket_number, '') " QUENVAR_MATCHES    \
  "OR COALESCE(il.passenger, '') " QUENVAR_MATCHES                                               \
  ")) "                                                                                          \
  "OR t.id IN (SELECT i.transaction_id FROM ledger_invoices i WHERE i.business_id = ?1 "         \
  "AND COALESCE(i.walk_in_name, '') " QUENVAR_MATCHES ")) "

constexpr std::string_view kPage = QUENVAR_SUMMARY_COLUMNS QUENVAR_LIST_CONDITIONS
    "ORDER BY t.date DESC, t.created_at DESC, t.rowid DESC LIMIT ?6 OFFSET ?7";
constexpr std::string_view kCount = "SELECT COUNT(*) AS n " QUENVAR_LIST_CONDITIONS;
// The count without conditions: every transaction less those of other businesses. SQLite counts
// a whole table from its pages without stepping through its rows, and the other businesses'
// rows are ranges of the business index - far faster than stepping through a large book.
constexpr std::string_view kCountAll =
    "SELECT (SELECT COUNT(*) FROM ledger_transactions) - (SELECT COUNT(*) FROM "
    "ledger_transactions WHERE business_id < ?1 OR business_id > ?1) AS n";
constexpr std::string_view kOne =
    QUENVAR_SUMMARY_COLUMNS "FROM ledger_transactions t WHERE t.business_id = ? AND t.id = ?";
#undef QUENVAR_LIST_CONDITIONS
#undef QUENVAR_MATCHES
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

}  // namespace

Paged<TransactionSummary> LocalLedgerReader::transactions(
    Sql& sql, const std::string& businessId, const TransactionsQueryArgs& query) const {
  SqlValue pattern;
  if (query.search) {
    const std::string text = trimText(*query.search);
    if (!text.empty()) pattern = likeContaining(text);
  }
  SqlValue from;
  if (query.from) from = dateText(*query.from);
  SqlValue to;
  if (query.to) to = dateText(*query.to);
  const SqlValue type = query.type ? SqlValue(*query.type) : SqlValue();

  Paged<TransactionSummary> page;
  page.page = query.page;
  page.pageSize = query.pageSize;
  const bool unfiltered = from.isNull() && to.isNull() && type.isNull() && pattern.isNull();
  page.totalCount =
      unfiltered ? sql.selectSingle(kCountAll, {businessId}).integer("n")
                 : sql.selectSingle(kCount, {businessId, from, to, type, pattern}).integer("n");

  // A negative LIMIT would read the whole book; a page before the first is the first.
  const std::int64_t limit = std::max(query.pageSize, 0);
  const std::int64_t offset = limit * (std::max(query.page, 1) - std::int64_t{1});
  if (limit == 0 || offset >= page.totalCount) return page;
  sql.forEach(kPage, {businessId, from, to, type, pattern, limit, offset},
              [&page](const SqlRow& row) {
                page.items.push_back(summaryOf(row, storedDate(row.text("date"))));
              });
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
