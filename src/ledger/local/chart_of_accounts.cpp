/*
 * Holds the fixed accounts and the starter categories as constant tables and answers lookups by
 * scanning them. The spans and pointers it hands out refer to these static tables, so they stay
 * valid for the whole run and nobody frees them. One function picks a name's form for a language,
 * and another works back from a stored name to its language.
 */
#include "ledger/local/chart_of_accounts.h"

#include "localization/texts/ledger_local_texts.h"

#include <array>

namespace quenvar {

namespace {

namespace t = texts::ledger_local;

// The size is part of the type and must change with the entries: too many fail to compile, while
// too few leave trailing entries with a null name, which languageOfName would dereference.
constexpr std::array<AccountDef, 19> kChart{{
    {"1000", "Asset", true, "", &t::accountAssets},
    {"1100", "Asset", true, "1000", &t::accountCash},
    {"1200", "Asset", true, "1000", &t::accountBanks},
    {"1300", "Asset", false, "1000", &t::accountReceivable},
    {"2000", "Liability", true, "", &t::accountLiabilities},
    {"2100", "Liability", false, "2000", &t::accountPayable},
    {"2110", "Liability", false, "2000", &t::accountTaxPayable},
    {"3000", "Equity", true, "", &t::accountEquity},
    {"3100", "Equity", false, "3000", &t::accountOwnerCapital},
    {"3200", "Equity", false, "3000", &t::accountOpeningBalanceEquity},
    {"3300", "Equity", false, "3000", &t::accountRetainedEarnings},
    {"4000", "Income", true, "", &t::accountIncome},
    {"4900", "Income", false, "4000", &t::accountExchangeGain},
    {"4910", "Income", false, "4000", &t::accountTransferFees},
    {"4920", "Income", false, "4000", &t::accountCashOver},
    {"5000", "Expense", true, "", &t::accountExpenses},
    {"5900", "Expense", false, "5000", &t::accountExchangeLoss},
    {"5910", "Expense", false, "5000", &t::accountCashShort},
    {"5920", "Expense", false, "5000", &t::accountDiscountsGiven},
}};

constexpr std::array<CategoryDef, 9> kCategories{{
    {"4101", "Income", &t::categorySales},
    {"4102", "Income", &t::categoryServices},
    {"4103", "Income", &t::categoryOtherIncome},
    {"5101", "Expense", &t::categoryRent},
    {"5102", "Expense", &t::categorySalaries},
    {"5103", "Expense", &t::categoryUtilities},
    {"5104", "Expense", &t::categoryTransport},
    {"5105", "Expense", &t::categoryPurchases},
    {"5106", "Expense", &t::categoryOtherExpenses},
}};

}  // namespace

std::span<const AccountDef> chartOfAccounts() { return kChart; }

const AccountDef* chartEntry(std::string_view code) {
  for (const auto& entry : kChart) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

std::span<const CategoryDef> starterCategories() { return kCategories; }

// Each range starts after the group's own code and stops before the next system account: income
// ends at 4899 because 4900 is the exchange gain account.
std::optional<ChildRange> childRangeOf(std::string_view parentCode) {
  if (parentCode == account_code::cash) return ChildRange{1101, 1199};
  if (parentCode == account_code::banks) return ChildRange{1201, 1299};
  if (parentCode == account_code::income) return ChildRange{4101, 4899};
  if (parentCode == account_code::expenses) return ChildRange{5101, 5899};
  return std::nullopt;
}

// Matches by prefix and case, so "fa-AF" gives Dari but "FA" gives English.
std::string nameIn(const Text& name, const std::optional<std::string>& languageCode) {
  if (languageCode && languageCode->starts_with("fa")) return name.fa;
  if (languageCode && languageCode->starts_with("ps")) return name.ps;
  return name.en;
}

// Looks only at the chart, so a name found only among the starter categories gives "en", as does a
// renamed account.
std::string languageOfName(std::string_view name) {
  for (const auto& entry : kChart) {
    if (name == entry.name->fa) return "fa";
    if (name == entry.name->ps) return "ps";
  }
  return "en";
}

}  // namespace quenvar
