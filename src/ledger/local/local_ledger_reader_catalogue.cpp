// Cash and bank accounts with their balances, categories, the item catalogue with the names of
// its categories and suppliers, and sales by item over a period.
#include "ledger/ledger_bodies.h"
#include "ledger/local/account_totals.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/minor.h"

#include <utility>

namespace quenvar {

namespace {

// The cash and bank accounts of a business with the code of their ledger accounts; their balances
// are the sums of the lines on those ledger accounts.
constexpr std::string_view kCashAccounts =
    "SELECT c.id, c.name, c.kind, c.currency_code, c.bank_name, c.bank_account_reference, "
    "c.is_active, c.ledger_account_id, a.code "
    "FROM ledger_cash_accounts c JOIN ledger_accounts a ON a.id = c.ledger_account_id "
    "WHERE c.business_id = ? ORDER BY c.name COLLATE name_order, c.rowid";

// Sorts by account code without the name collation, so categories needs no prepareReading; rowid
// settles the order of equal codes. The inner join leaves out a category whose ledger account row
// does not exist.
constexpr std::string_view kCategoriesQuery =
    "SELECT g.id, g.name, g.kind, g.is_active, a.code FROM ledger_categories g "
    "JOIN ledger_accounts a ON a.id = g.ledger_account_id "
    "WHERE g.business_id = ? ORDER BY a.code, g.rowid";

// The names of the items' categories and suppliers are joined once, in this one statement.
constexpr std::string_view kItems =
    "SELECT i.id, i.name, i.kind, i.unit, i.code, i.sale_price_minor, i.price_currency_code, "
    "i.category_id, g.name AS category_name, i.default_supplier_id, s.name AS supplier_name, "
    "i.cost_minor, i.is_active, i.server_row_version FROM ledger_items i "
    "LEFT JOIN ledger_categories g ON g.id = i.category_id AND g.business_id = i.business_id "
    "LEFT JOIN ledger_parties s ON s.id = i.default_supplier_id "
    "AND s.business_id = i.business_id AND s.kind = 'Supplier' "
    "WHERE i.business_id = ? ORDER BY i.name COLLATE name_order, i.rowid";

// Invoice lines of posted transactions dated ?2 to ?3, grouped by item, name and currency; a
// line without a catalogue item goes under its description.
constexpr std::string_view kItemSales =
    "SELECT il.item_id, COALESCE(i.name, il.description) AS name, t.currency_code, "
    "COALESCE(MAX(i.unit), MAX(il.unit)) AS unit, SUM(il.quantity_minor) AS quantity, "
    "SUM(il.amount_minor) AS amount, SUM(il.cost_minor) AS cost "
    "FROM ledger_transactions t JOIN ledger_invoice_lines il ON il.transaction_id = t.id "
    "AND il.business_id = t.business_id "
    "LEFT JOIN ledger_items i ON i.id = il.item_id AND i.business_id = il.business_id "
    "WHERE t.business_id = ?1 AND t.status = 'Posted' AND t.date >= ?2 AND t.date <= ?3 "
    "GROUP BY il.item_id, COALESCE(i.name, il.description), t.currency_code "
    "ORDER BY amount DESC, name, t.currency_code";

}  // namespace

// Works in two steps: the rows are read first, with each account's ledger account id put aside,
// then the totals of all those ids are fetched in one call and filled in. This avoids a totals
// query for each account.
std::vector<CashAccountInfo> LocalLedgerReader::cashAccounts(Sql& sql,
                                                             const std::string& businessId) const {
  // Must come before the query, which orders by the name_order collation.
  prepareReading(sql);
  std::vector<CashAccountInfo> accounts;
  std::vector<std::string> ledgerAccountIds;
  sql.forEach(kCashAccounts, {businessId}, [&](const SqlRow& row) {
    CashAccountInfo account;
    account.id = row.text("id");
    account.name = row.text("name");
    account.isBank = row.text("kind") == "Bank";
    account.currencyCode = row.text("currency_code");
    account.bankName = row.optionalText("bank_name");
    account.bankAccountReference = row.optionalText("bank_account_reference");
    account.isActive = row.boolean("is_active");
    account.ledgerAccountCode = row.text("code");
    accounts.push_back(std::move(account));
    // Pushed together with the account, so index i means the same account in both vectors.
    // Skipping a row in only one of them would give accounts each other's balances.
    ledgerAccountIds.push_back(row.text("ledger_account_id"));
  });
  const auto totals = accountTotals(sql, businessId, ledgerAccountIds);
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    // at() throws when an id has no entry, so this relies on accountTotals returning one for every
    // id asked for, including accounts without any lines.
    const AccountTotals& sums = totals.at(ledgerAccountIds[i]);
    // Debits less credits: 1500000 in and 400000 out leave 1100000 minor units, and an account
    // with more paid out than in shows a negative balance.
    accounts[i].balance = Minor::toDecimal(sums.foreignDebitMinor - sums.foreignCreditMinor);
    // Taken from the stored base amounts, not from the foreign balance times a rate, so each
    // posting keeps the rate it was made at.
    accounts[i].baseBalance = Minor::toDecimal(sums.debitMinor - sums.creditMinor);
  }
  return accounts;
}

std::vector<CategoryInfo> LocalLedgerReader::categories(Sql& sql,
                                                        const std::string& businessId) const {
  std::vector<CategoryInfo> categories;
  sql.forEach(kCategoriesQuery, {businessId}, [&categories](const SqlRow& row) {
    // Filled by position, so the values must stay in the order of CategoryInfo's fields. Any kind
    // other than the exact text "Income" gives false.
    categories.push_back({row.text("id"), row.text("name"), row.text("kind") == "Income",
                          row.boolean("is_active"), row.text("code"), ""});
  });
  return categories;
}

std::vector<ItemInfo> LocalLedgerReader::items(Sql& sql, const std::string& businessId) const {
  prepareReading(sql);
  std::vector<ItemInfo> items;
  sql.forEach(kItems, {businessId}, [&items](const SqlRow& row) {
    ItemInfo item;
    item.id = row.text("id");
    item.name = row.text("name");
    item.rowVersion = row.optionalText("server_row_version").value_or("");
    item.isService = row.text("kind") == item_kind::service;
    item.isActive = row.boolean("is_active");
    item.unit = row.optionalText("unit");
    item.code = row.optionalText("code");
    item.priceCurrencyCode = row.optionalText("price_currency_code");
    item.categoryId = row.optionalText("category_id");
    // The id comes from the item's own row but the name from a left join, so an id can be present
    // with no name when no matching category of the business is found. The supplier pair below
    // behaves alike, and its join also requires the kind 'Supplier'.
    item.categoryName = row.optionalText("category_name");
    item.defaultSupplierId = row.optionalText("default_supplier_id");
    item.defaultSupplierName = row.optionalText("supplier_name");
    // A null price leaves salePrice unset, while a stored 0 gives a price of zero; the cost below
    // keeps the same distinction.
    if (auto price = row.optionalInteger("sale_price_minor")) {
      item.salePrice = Minor::toDecimal(*price);
    }
    if (auto cost = row.optionalInteger("cost_minor")) item.cost = Minor::toDecimal(*cost);
    items.push_back(std::move(item));
  });
  return items;
}

// The grouping includes the transaction currency, so sums never mix currencies. The descending
// order compares bare amounts without conversion: 5000 in one currency comes before 100 in
// another, whatever they are worth.
std::vector<ItemSales> LocalLedgerReader::itemSales(Sql& sql, const std::string& businessId,
                                                    std::chrono::year_month_day from,
                                                    std::chrono::year_month_day to) const {
  std::vector<ItemSales> sales;
  // The arguments bind to ?1, ?2 and ?3 in this order. Dates are compared as text, which matches
  // calendar order because year, month and day have fixed widths; a `from` later than `to` selects
  // nothing.
  sql.forEach(kItemSales, {businessId, dateText(from), dateText(to)}, [&sales](const SqlRow& row) {
    const std::int64_t amount = row.integer("amount");
    const std::int64_t cost = row.integer("cost");
    // Filled by position in the order of ItemSales' fields. The quantity is stored in minor units
    // too, hence the same conversion. The last value is the margin, subtracted as integers before
    // conversion so it is exact: 900000 less a cost of 650000 gives 250000 minor units, and
    // selling below cost gives a negative figure.
    sales.push_back({row.optionalText("item_id"), row.optionalText("unit"), row.text("name"),
                     row.text("currency_code"), Minor::toDecimal(row.integer("quantity")),
                     Minor::toDecimal(amount), Minor::toDecimal(cost),
                     Minor::toDecimal(amount - cost)});
  });
  return sales;
}

}  // namespace quenvar
