// The records of the server's books as the accounting screens read them (the chart of accounts,
// the trial balance, the fiscal years), the journal form's line input and its balance rule.
//
// Reading keeps the ledger records' rules (ledger/ledger_records.h): a required key that is
// missing or holds the wrong kind throws json::JsonReadError, a decimal or date text that does not
// read throws RecordFormatError, both naming the key; decimals read as zero when absent or null.
// Nothing is half read.
//
// The balance rule: an entry balances exactly when the sum of the debits equals the sum of the
// credits and that sum is above zero. Every line counts, with or without an account; the request
// leaves account-less lines out (accounting_repository.h), the totals do not.
#pragma once

#include "ledger/ledger_records.h"
#include "platform/decimal.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

// One account of the chart of accounts.
struct AccountInfo {
  std::string id;
  std::string code;
  std::string name;
  std::string type;  // the server's account type; carried only
  std::optional<std::string> parentAccountId;
  bool isGroup = false;   // holds other accounts; never posted to directly
  bool isSystem = false;  // carried only
  bool isActive = true;
  std::optional<std::string> currencyCode;  // the account's own currency, when it has one
  Decimal balance;

  static AccountInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const AccountInfo&) const = default;
};

// One account's line of a trial balance: a debit or a credit balance.
struct TrialBalanceLine {
  std::string code;
  std::string name;
  Decimal balanceDebit;
  Decimal balanceCredit;

  // The debit when it is above zero; otherwise the credit (also for a line of two zeros).
  bool showsDebit() const { return balanceDebit.sign() > 0; }

  static TrialBalanceLine fromJson(const nlohmann::ordered_json& json);
  bool operator==(const TrialBalanceLine&) const = default;
};

struct TrialBalance {
  std::string currencyCode;             // of every amount below
  std::vector<TrialBalanceLine> lines;  // the server's order
  Decimal totalDebit;
  Decimal totalCredit;
  bool isBalanced = false;  // the server's verdict, shown as it is

  static TrialBalance fromJson(const nlohmann::ordered_json& json);
  bool operator==(const TrialBalance&) const = default;
};

// A fiscal year of a server business.
struct FiscalYearInfo2 {
  std::string id;
  std::string name;
  Date startDate;
  Date endDate;
  std::int64_t draftCount = 0;  // draft entries dated in the year
  bool isClosed = false;

  static FiscalYearInfo2 fromJson(const nlohmann::ordered_json& json);
  bool operator==(const FiscalYearInfo2&) const = default;
};

// One line of the journal form; a new line has no account and two zero amounts.
struct JournalLineInput {
  std::optional<std::string> accountId;
  Decimal debit;
  Decimal credit;

  bool operator==(const JournalLineInput&) const = default;
};

struct JournalTotals {
  Decimal debit;
  Decimal credit;
  bool balanced = false;  // debit == credit and debit > 0
};

JournalTotals journalTotals(const std::vector<JournalLineInput>& lines);

// An account's statement as the general-ledger answer gives it: "openingBalance",
// "closingBalance" (zero when absent) and "lines" (StatementLine each). The answer names no
// currency; the currency code is left empty.
LedgerData generalLedgerFromJson(const nlohmann::ordered_json& json);

}  // namespace quenvar
