// The master data of the books the device keeps: income and expense categories and cash and bank
// accounts, each with a ledger account of its own below its group of the chart, and the item
// catalogue, which has none. Every lookup by id names the business it is asked for.
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/chart_of_accounts.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"
#include "platform/uuid.h"

namespace quenvar {

namespace {

// Creates and edits categories, cash and bank accounts and items with parameterised statements.
// Creating a category or cash account first makes a child ledger account, whose id is then stored
// in the new row; edits write the name and active flag to both rows. These paired writes run
// inside one transaction, so the record and its ledger account cannot drift apart. Items need a
// single statement, and create and update share itemRow, which checks the input and builds the
// values to store.
constexpr std::string_view kInsertCategory =
    "INSERT INTO ledger_categories (id, business_id, name, kind, ledger_account_id) "
    "VALUES (?, ?, ?, ?, ?)";
// Leaves kind and ledger_account_id alone: a category stays under the income or expense group it
// was created in.
constexpr std::string_view kUpdateCategory =
    "UPDATE ledger_categories SET name = ?, is_active = ? WHERE id = ? AND business_id = ?";

constexpr std::string_view kInsertCashAccount =
    "INSERT INTO ledger_cash_accounts (id, business_id, name, kind, currency_code, "
    "ledger_account_id, bank_name, bank_account_reference) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
// Kind and currency are not among the columns set, so both stay as they were when the account was
// created.
constexpr std::string_view kUpdateCashAccount =
    "UPDATE ledger_cash_accounts SET name = ?, bank_name = ?, bank_account_reference = ?, "
    "is_active = ? WHERE id = ? AND business_id = ?";

// Shared by the category and the cash account updates to carry their name and active flag over to
// the ledger account.
constexpr std::string_view kUpdateAccount =
    "UPDATE ledger_accounts SET name = ?, is_active = ? WHERE id = ? AND business_id = ?";

constexpr std::string_view kInsertItem =
    "INSERT INTO ledger_items (id, business_id, name, kind, unit, code, sale_price_minor, "
    "price_currency_code, category_id, default_supplier_id, cost_minor, is_active, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr std::string_view kUpdateItem =
    "UPDATE ledger_items SET name = ?, kind = ?, unit = ?, code = ?, sale_price_minor = ?, "
    "price_currency_code = ?, category_id = ?, default_supplier_id = ?, cost_minor = ?, "
    "is_active = ? WHERE id = ? AND business_id = ?";

// Gives the ledger account's name, for example "Till (EUR)", so that accounts of the same name in
// different currencies can be told apart in the chart. The cash account row keeps the plain name.
std::string accountName(const std::string& name, const std::string& currencyCode) {
  return name + " (" + currencyCode + ")";
}

// A missing value stays missing and does not become zero, so an item without a price differs from
// one priced at 0. The sign is not checked here; itemRow refuses negative values before it calls
// this.
std::optional<std::int64_t> minorOf(const std::optional<Decimal>& value) {
  if (!value) return std::nullopt;
  // The range is tested on the decimal, before the conversion to a 64-bit integer. A value equal
  // to the maximum is accepted.
  if (*value > Minor::maxAmount()) {
    throw LocalLedgerException::validation("The amount must be within the supported range.",
                                           "salePrice");
  }
  return Minor::fromDecimal(*value);
}

}  // namespace

// ---- categories ------------------------------------------------------------------------------

std::string LocalPostingEngine::createCategory(Sql& sql, const std::string& businessId,
                                               std::string_view kind, std::string_view name) {
  const std::string cleanName = required(name, "Enter the category name.");
  if (kind != "Income" && kind != "Expense") {
    throw LocalLedgerException::validation("Kind must be Income or Expense.", "kind");
  }
  // Called for the lookup alone; the returned record is not used.
  business(sql, businessId);
  // The account comes first because the category row stores its id. If the insert fails, the
  // transaction takes the new account back too, so no account is left without a category.
  return sql.transaction([&]() -> std::string {
    const LedgerAccount account = createChildAccount(
        sql, businessId, kind == "Income" ? account_code::income : account_code::expenses,
        cleanName, std::nullopt);
    const std::string id = uuid::v7();
    sql.execute(kInsertCategory, {id, businessId, cleanName, kind, account.id});
    return id;
  });
}

// The name and the active flag are both overwritten on each call, so a caller that changes one
// must pass the current value of the other.
void LocalPostingEngine::updateCategory(Sql& sql, const std::string& businessId,
                                        const std::string& id, bool isActive,
                                        std::string_view name) {
  const std::string cleanName = required(name, "Enter the category name.");
  sql.transaction([&] {
    // The row is read for its ledgerAccountId, which the second update needs, and to report an
    // unknown id before anything is written.
    auto row = tables_.ledgerCategories().selectOptional(
        sql, Where{"business_id = ? AND id = ?", {businessId, id}});
    if (!row) throw LocalLedgerException("category_not_found", "Category not found.");
    sql.execute(kUpdateCategory, {cleanName, isActive, id, businessId});
    sql.execute(kUpdateAccount, {cleanName, isActive, row->ledgerAccountId, businessId});
  });
}

// ---- cash and bank accounts ------------------------------------------------------------------

std::string LocalPostingEngine::createCashAccount(Sql& sql, const std::string& businessId,
                                                  const LocalCashAccountInput& input) {
  const std::string name = required(input.name, "Enter the account name.");
  const std::string currencyCode = currency(input.currencyCode);
  if (input.kind != "Cash" && input.kind != "Bank") {
    throw LocalLedgerException::validation("Kind must be Cash or Bank.", "kind");
  }
  // Zero is accepted and simply leads to no opening entry below.
  if (input.openingBalance && input.openingBalance->sign() < 0) {
    throw LocalLedgerException::validation("A cash or bank opening balance cannot be negative.",
                                           "openingBalance");
  }
  const std::int64_t opening = openingMinor(input.openingBalance);
  const LedgerBusiness row = business(sql, businessId);

  // The ledger account, the cash account row and the opening entry are written together or not at
  // all, so a failure while posting the opening balance also undoes the account.
  return sql.transaction([&]() -> std::string {
    const LedgerAccount account = createChildAccount(
        sql, businessId, input.kind == "Bank" ? account_code::banks : account_code::cash,
        accountName(name, currencyCode), currencyCode);
    const std::string id = uuid::v7();
    sql.execute(kInsertCashAccount, {id, businessId, name, input.kind, currencyCode, account.id,
                                     clean(input.bankName), clean(input.bankAccountReference)});
    // The entry is made only for a positive opening balance in a business whose mode is "local";
    // otherwise the account is created without one.
    if (opening > 0 && row.mode == "local") {
      JournalDraft d =
          openingDraft(sql, row, currencyCode, name, opening, input.openingExchangeRate);
      d.cashAccountId = id;
      // An opening of 25000 minor units debits the new account with 25000 and credits opening
      // balance equity with the same amount, so the entry balances.
      d.add(account.id, opening, 0);
      d.add(systemAccount(sql, businessId, account_code::openingBalanceEquity).id, 0, opening);
      persist(sql, row, std::move(d), std::nullopt);
    }
    return id;
  });
}

// Bank name and reference are replaced by what is passed, not merged with the stored values.
void LocalPostingEngine::updateCashAccount(Sql& sql, const std::string& businessId,
                                           const std::string& id, bool isActive,
                                           std::string_view name,
                                           const std::optional<std::string>& bankName,
                                           const std::optional<std::string>& bankAccountReference) {
  const std::string cleanName = required(name, "Enter the account name.");
  sql.transaction([&] {
    auto row = tables_.ledgerCashAccounts().selectOptional(
        sql, Where{"business_id = ? AND id = ?", {businessId, id}});
    if (!row) {
      throw LocalLedgerException("cash_account_not_found", "Cash or bank account not found.");
    }
    sql.execute(kUpdateCashAccount, {cleanName, clean(bankName), clean(bankAccountReference),
                                     isActive, id, businessId});
    // The currency suffix is rebuilt from the stored row, since the caller passes only the plain
    // name. Writing cleanName alone would drop the currency from the chart.
    sql.execute(kUpdateAccount, {accountName(cleanName, row->currencyCode), isActive,
                                 row->ledgerAccountId, businessId});
  });
}

// ---- items -----------------------------------------------------------------------------------

LedgerItem LocalPostingEngine::itemRow(Sql& sql, const std::string& businessId,
                                       const ItemInput& input) const {
  // Builds the values without writing anything and leaves the id to the caller. A failed check
  // throws, so neither createItem nor updateItem reaches its statement with a half-checked item.
  LedgerItem item;
  item.name = required(input.name, "Enter the item name.");
  if (input.kind != "Goods" && input.kind != "Service") {
    throw LocalLedgerException::validation("Choose goods or service.", "kind");
  }
  item.kind = input.kind;
  if ((input.salePrice && input.salePrice->sign() < 0) || (input.cost && input.cost->sign() < 0)) {
    throw LocalLedgerException::validation("Prices and costs cannot be negative.", "salePrice");
  }
  item.categoryId = clean(input.categoryId);
  // The category must be one of kind Income. This call and the supplier lookup below serve as
  // checks on the ids; their results are dropped.
  if (item.categoryId) category(sql, businessId, item.categoryId, "Income");
  item.defaultSupplierId = clean(input.defaultSupplierId);
  if (item.defaultSupplierId) {
    party(sql, businessId, LocalPartyKind::supplier, item.defaultSupplierId);
  }
  // A currency that is given is checked even when there is no price, but a price without a
  // currency is refused.
  std::optional<std::string> priceCurrency = clean(input.priceCurrencyCode);
  if (priceCurrency) priceCurrency = currency(*priceCurrency);
  if (input.salePrice && !priceCurrency) {
    throw LocalLedgerException::validation("Choose the currency of the price.",
                                           "priceCurrencyCode");
  }
  item.unit = clean(input.unit);
  item.code = clean(input.code);
  item.salePriceMinor = minorOf(input.salePrice);
  // The currency is stored only beside a price. Input with "EUR" and no sale price passes the
  // check above and is saved with no currency.
  if (item.salePriceMinor) item.priceCurrencyCode = priceCurrency;
  item.costMinor = minorOf(input.cost);
  item.isActive = input.isActive;
  return item;
}

// The caller chooses the id, which lets a repeated request be recognised by it.
std::string LocalPostingEngine::createItem(Sql& sql, const std::string& businessId,
                                           const ItemInput& input, const std::string& id) {
  business(sql, businessId);
  // Comes before itemRow, so a repeat returns the id without checking or saving its input again.
  // Changed values sent with a known id are therefore ignored here; updateItem is the way to
  // change them.
  if (createdBefore(sql, tables_.ledgerItems(), businessId, id)) return id;
  const LedgerItem item = itemRow(sql, businessId, input);
  sql.execute(kInsertItem,
              {id, businessId, item.name, item.kind, item.unit, item.code, item.salePriceMinor,
               item.priceCurrencyCode, item.categoryId, item.defaultSupplierId, item.costMinor,
               item.isActive, now().toSqlText()});
  return id;
}

void LocalPostingEngine::updateItem(Sql& sql, const std::string& businessId, const std::string& id,
                                    const ItemInput& input) {
  // Looked up only to tell an unknown id from a real one: an UPDATE that matches no row is not an
  // error in SQL and would pass unnoticed.
  auto existing = tables_.ledgerItems().selectOptional(
      sql, Where{"business_id = ? AND id = ?", {businessId, id}});
  if (!existing) throw LocalLedgerException("item_not_found", "Item not found.");
  const LedgerItem item = itemRow(sql, businessId, input);
  // Replaces every editable column, so an optional field left out of the input clears the stored
  // value. created_at is not touched.
  sql.execute(kUpdateItem, {item.name, item.kind, item.unit, item.code, item.salePriceMinor,
                            item.priceCurrencyCode, item.categoryId, item.defaultSupplierId,
                            item.costMinor, item.isActive, id, businessId});
}

}  // namespace quenvar
