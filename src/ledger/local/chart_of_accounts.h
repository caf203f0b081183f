// The fixed chart of accounts of a device-mode business, the starter categories and the ranges of
// the accounts the engine adds below its groups.
//
// Postings never name accounts by id: they ask the engine for a system account by its code.
// Names come in English, Dari and Pashto (texts::ledger_local); a business's chart is written in
// the language of the business when it is created.
#pragma once

#include "localization/text.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenvar {

// Codes of the system accounts the postings use.
namespace account_code {
inline constexpr std::string_view cash = "1100";
inline constexpr std::string_view banks = "1200";
inline constexpr std::string_view receivable = "1300";
inline constexpr std::string_view payable = "2100";
inline constexpr std::string_view taxPayable = "2110";
inline constexpr std::string_view ownerCapital = "3100";
inline constexpr std::string_view openingBalanceEquity = "3200";
inline constexpr std::string_view retainedEarnings = "3300";
inline constexpr std::string_view income = "4000";
inline constexpr std::string_view exchangeGain = "4900";
inline constexpr std::string_view transferFees = "4910";
inline constexpr std::string_view cashOver = "4920";
inline constexpr std::string_view expenses = "5000";
inline constexpr std::string_view exchangeLoss = "5900";
inline constexpr std::string_view cashShort = "5910";
inline constexpr std::string_view discountsGiven = "5920";
}  // namespace account_code

// One account of the fixed chart.
struct AccountDef {
  std::string_view code;
  std::string_view type;  // "Asset", "Liability", "Equity", "Income", "Expense"
  bool isGroup;
  std::string_view parentCode;  // empty for the five roots
  const Text* name;
};

// One starter category with the code of its own account.
struct CategoryDef {
  std::string_view code;
  std::string_view kind;  // "Income" or "Expense"
  const Text* name;
};

// The range of codes of the accounts added below a group.
struct ChildRange {
  int first;
  int last;
};

// The nineteen system accounts, parents before their children.
std::span<const AccountDef> chartOfAccounts();
// The chart entry of a code, or null.
const AccountDef* chartEntry(std::string_view code);
// The starter categories: income 4101 to 4103, then expenses 5101 to 5106.
std::span<const CategoryDef> starterCategories();
// The child range of "1100" (1101-1199), "1200" (1201-1299), "4000" (4101-4899) and "5000"
// (5101-5899); none for any other code.
std::optional<ChildRange> childRangeOf(std::string_view parentCode);

// The form of a name for a language code: Dari when the code starts with "fa", Pashto when it
// starts with "ps", English otherwise (also without a code).
std::string nameIn(const Text& name, const std::optional<std::string>& languageCode);
// The language of a stored account name: "fa" when it equals the Dari name of a chart entry,
// "ps" when it equals a Pashto name (the first match in chart order, Dari before Pashto per
// entry), "en" otherwise.
std::string languageOfName(std::string_view name);

}  // namespace quenvar
