// The sums of the journal lines on accounts of a business: base and foreign debits and credits.
//
// The sums are stored per business and account in ledger_account_balances, kept by the database
// in the same transaction as every write to the lines (database/derived_tables.h): reading them
// costs one short range read whatever the size of the book, inside a transaction as outside.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quenvar {

class Sql;

struct AccountTotals {
  std::int64_t debitMinor = 0;
  std::int64_t creditMinor = 0;
  std::int64_t foreignDebitMinor = 0;
  std::int64_t foreignCreditMinor = 0;
  std::int64_t lineCount = 0;

  bool operator==(const AccountTotals&) const = default;
};

// The sums of the business's lines on each of the given accounts (all zero for an account without
// lines), as of now, from the stored sums.
std::map<std::string, AccountTotals> accountTotals(Sql& sql, const std::string& businessId,
                                                   const std::vector<std::string>& accountIds);

// The same sums taken directly from the lines, never from or into the kept sums.
std::map<std::string, AccountTotals> summedAccountTotals(
    Sql& sql, const std::string& businessId, const std::vector<std::string>& accountIds);

}  // namespace quenvar
