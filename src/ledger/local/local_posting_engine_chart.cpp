// The chart of accounts: system accounts by code, child accounts below the groups, and new
// device-mode businesses with their seed data.
#include "ledger/ledger_bodies.h"
#include "ledger/local/chart_of_accounts.h"
#include "ledger/local/local_posting_engine.h"
#include "localization/texts/ledger_local_texts.h"
#include "platform/uuid.h"

#include <charconv>
#include <map>
#include <set>
#include <stdexcept>

namespace quenvar {

namespace {

// The code as a whole number; a code that is not one counts as 0.
int codeNumber(std::string_view code) {
  // The code counts as a number when its whole text is digits that fit an int: "1101" gives 1101,
  // while "11a" stops before the end and gives 0. Empty text and a value too large for int set the
  // error and give 0 too.
  int value = 0;
  auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
  if (error != std::errc() || end != code.data() + code.size()) return 0;
  return value;
}

}  // namespace

// Returns the stored system account or, in a local business, adds it from the chart. The call
// recurses to the parent code, so missing groups above it are created first, from the top down.
LedgerAccount LocalPostingEngine::systemAccount(Sql& sql, const std::string& businessId,
                                                std::string_view code) {
  const auto& accounts = tables_.ledgerAccounts();
  // The is_system condition keeps an account that is not a system account from being returned,
  // even if it carries the same code.
  auto found = accounts.selectOptional(
      sql, Where{"business_id = ? AND code = ? AND is_system = 1", {businessId, code}});
  if (found) return std::move(*found);

  const AccountDef* entry = chartEntry(code);
  // This ends the recursion: a code unknown to the chart, or a top-level one without a parent to
  // hang it on, cannot be rebuilt from here.
  if (!entry || entry->parentCode.empty()) {
    throw std::logic_error("System account " + std::string(code) + " is missing for business " +
                           businessId + ".");
  }
  if (business(sql, businessId).mode != "local") {
    // A server business whose replica lacks the account is not repaired here.
    throw LocalLedgerException(
        "sync_required",
        "Connect to the internet once so this device receives the latest accounts.");
  }
  // The parent supplies the link and also the language, since no language is passed in: the new
  // account is named in the one that the parent's name is written in.
  LedgerAccount parent = systemAccount(sql, businessId, entry->parentCode);
  auto values = LedgerAccountsCompanion::insert(uuid::v7(), businessId, std::string(code),
                                                nameIn(*entry->name, languageOfName(parent.name)),
                                                std::string(entry->type));
  values.parentId = parent.id;
  values.isSystem = true;
  return accounts.insertReturning(sql, values);
}

// Adds an account with the lowest free code of the parent's range. The parent may be created on
// the way, and the child takes over its type.
LedgerAccount LocalPostingEngine::createChildAccount(
    Sql& sql, const std::string& businessId, std::string_view parentCode, const std::string& name,
    const std::optional<std::string>& currencyCode) {
  LedgerAccount parent = systemAccount(sql, businessId, parentCode);
  auto range = childRangeOf(parentCode);
  if (!range) throw std::logic_error("No child accounts below " + std::string(parentCode) + ".");

  std::set<int> taken;
  // Codes are collected over the whole business, not just below this parent, so a number in use
  // under another group is skipped as well.
  sql.forEach("SELECT code FROM ledger_accounts WHERE business_id = ?", {businessId},
              [&taken](const SqlRow& row) { taken.insert(codeNumber(row.text("code"))); });
  // Gaps are filled first: in a range that starts at 1101, with 1101 and 1103 taken, the search
  // stops at 1102. When the range is full it stops one past the last code, which the next check
  // catches.
  int code = range->first;
  while (code <= range->last && taken.count(code)) ++code;
  if (code > range->last) {
    throw LocalLedgerException("account_codes_exhausted",
                               "No free account code is left in this group.");
  }
  auto values = LedgerAccountsCompanion::insert(uuid::v7(), businessId, std::to_string(code), name,
                                                parent.type);
  values.parentId = parent.id;
  values.currencyCode = currencyCode;
  return tables_.ledgerAccounts().insertReturning(sql, values);
}

// Checks the input first, then writes the business and its seed data in one transaction, so a
// failure in seed leaves no business without accounts.
std::string LocalPostingEngine::createBusiness(Sql& sql, std::string_view name,
                                               std::string_view baseCurrencyCode,
                                               int fiscalYearStartMonth,
                                               const std::optional<std::string>& languageCode) {
  const std::string trimmed = trimText(name);
  if (trimmed.empty()) throw LocalLedgerException::validation("Enter the business name.", "name");
  const std::string base = currency(baseCurrencyCode);
  if (fiscalYearStartMonth < 1 || fiscalYearStartMonth > 12) {
    throw LocalLedgerException::validation("Fiscal year start month must be between 1 and 12.",
                                           "fiscalYearStartMonth");
  }
  // The id is made outside the transaction because the lambda, the seeded rows and the return
  // value share it.
  const std::string id = uuid::v7();
  sql.transaction([&] {
    auto values = LedgerBusinessesCompanion::insert(id, trimmed, base, now());
    values.fiscalYearStartMonth = std::int64_t{fiscalYearStartMonth};
    // This mode lets systemAccount add missing accounts and lets persist draw document numbers on
    // the device.
    values.mode = std::string("local");
    tables_.ledgerBusinesses().insert(sql, values);
    seed(sql, id, base, languageCode);
  });
  return id;
}

// Runs inside the transaction of createBusiness and writes the chart, then the starter categories,
// then one cash box. The later steps look up their parent ids among the accounts written by the
// first.
void LocalPostingEngine::seed(Sql& sql, const std::string& businessId,
                              const std::string& baseCurrencyCode,
                              const std::optional<std::string>& languageCode) {
  const auto& accounts = tables_.ledgerAccounts();
  std::map<std::string_view, std::string> idOf;
  for (const AccountDef& entry : chartOfAccounts()) {
    std::string id = uuid::v7();
    auto values =
        LedgerAccountsCompanion::insert(id, businessId, std::string(entry.code),
                                        nameIn(*entry.name, languageCode), std::string(entry.type));
    // The chart must list a parent before its children. With the order reversed, at() throws
    // because the parent has no id yet.
    if (!entry.parentCode.empty()) values.parentId = idOf.at(entry.parentCode);
    values.isGroup = entry.isGroup;
    values.isSystem = true;
    accounts.insert(sql, values);
    // The id is moved into the map last, after the row that needs it has been built.
    idOf[entry.code] = std::move(id);
  }

  // A starter category is two rows: a ledger account that takes the postings and a category that
  // points to it. The account is written first so that its id can be passed on.
  for (const CategoryDef& entry : starterCategories()) {
    const bool income = entry.kind == "Income";
    const std::string name = nameIn(*entry.name, languageCode);
    std::string accountId = uuid::v7();
    auto account = LedgerAccountsCompanion::insert(accountId, businessId, std::string(entry.code),
                                                   name, std::string(entry.kind));
    // A kind other than "Income" goes below the expenses group.
    account.parentId = idOf.at(income ? account_code::income : account_code::expenses);
    accounts.insert(sql, account);
    tables_.ledgerCategories().insert(
        sql, LedgerCategoriesCompanion::insert(uuid::v7(), businessId, name,
                                               std::string(entry.kind), accountId));
  }

  const std::string cashName = nameIn(texts::ledger_local::cashBox, languageCode);
  std::string cashAccountId = uuid::v7();
  // The ledger account carries the currency in its name, as in "<cash name> (USD)" for a business
  // in USD, while the cash account row below keeps the plain name.
  auto account = LedgerAccountsCompanion::insert(cashAccountId, businessId, "1101",
                                                 cashName + " (" + baseCurrencyCode + ")", "Asset");
  // Cash postings go to this account through the ledgerAccountId of the cash account row, so both
  // rows must share the id and the currency.
  account.parentId = idOf.at(account_code::cash);
  account.currencyCode = baseCurrencyCode;
  accounts.insert(sql, account);
  tables_.ledgerCashAccounts().insert(
      sql, LedgerCashAccountsCompanion::insert(uuid::v7(), businessId, cashName, "Cash",
                                               baseCurrencyCode, cashAccountId));
}

}  // namespace quenvar
