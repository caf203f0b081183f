// The journal entry a posting builds in memory before the engine's core writes it.
//
// JournalDraft holds the transaction's header values and its JournalLines in the order they were
// added. Every line carries its amounts twice: in minor units of its own currency (the "foreign"
// amounts) and in minor units of the business's base currency, turned by Minor::toBase at the
// line's rate. The core refuses an entry that does not balance in base currency; the foreign
// amounts of entries with lines at several rates need not balance.
#pragma once

#include "platform/decimal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

// The optional parts of a line that JournalDraft::add takes by name.
struct LineOptions {
  std::optional<std::string> description{};
  std::optional<std::string> customerId{};
  std::optional<std::string> supplierId{};
};

struct DraftLine {
  std::string accountId;
  std::string currencyCode;
  std::int64_t foreignDebitMinor = 0;
  std::int64_t foreignCreditMinor = 0;
  std::int64_t debitMinor = 0;  // base currency
  std::int64_t creditMinor = 0;
  Decimal rate;  // turned the foreign amounts into base amounts
  std::optional<std::string> description;
  std::optional<std::string> customerId;
  std::optional<std::string> supplierId;

  // A line at a rate of its own (payments and offsets settle open items at the item's rate);
  // base amounts by Minor::toBase. It bypasses the checks of JournalDraft::add.
  static DraftLine atRate(std::string accountId, std::string currencyCode, const Decimal& rate,
                          std::int64_t debit, std::int64_t credit, LineOptions options = {});
  // A line already in base currency (exchange differences): foreign amounts equal the base
  // amounts, the rate is 1, no party.
  static DraftLine base(std::string accountId, std::int64_t debit, std::int64_t credit,
                        std::string baseCurrencyCode,
                        std::optional<std::string> description = std::nullopt);

  bool isDebit() const { return foreignDebitMinor > 0 || debitMinor > 0; }
  bool isCredit() const { return foreignCreditMinor > 0 || creditMinor > 0; }
  bool operator==(const DraftLine&) const = default;
};

struct JournalDraft {
  std::string type;          // "Sale", "CustomerPayment", ...
  std::string date;          // "YYYY-MM-DD"
  std::string currencyCode;  // the transaction currency
  Decimal rate = 1;          // base units per unit of the transaction currency
  std::int64_t amountMinor = 0;
  std::optional<std::string> description;  // already cleaned
  std::optional<std::string> reference;
  std::optional<std::string> customerId;
  std::optional<std::string> supplierId;
  std::optional<std::string> categoryId;
  std::optional<std::string> cashAccountId;
  std::optional<std::string> reversalOfId;
  std::optional<std::string> saleKind;
  std::vector<DraftLine> lines;

  // Adds a line in the entry's currency at the entry's rate. Refuses a negative amount
  // ("negative_amount"), then a line with both sides zero or both positive ("invalid_line_side").
  void add(const std::string& accountId, std::int64_t debit, std::int64_t credit,
           LineOptions options = {});

  // Sums of the base debits and credits of the lines; MinorArgumentError ("amount") when a sum
  // leaves the 64-bit range.
  std::int64_t totalDebit() const;
  std::int64_t totalCredit() const;

  // What the lines at their several rates leave over in base currency, from the exact products
  // of their foreign amounts and rates (not from the rounded base amounts), rounded half away
  // from zero to a minor unit: debits less credits. Zero when every line is at one rate and the
  // foreign amounts balance, whatever the rounding of each line.
  std::int64_t exchangeDifference() const;

  // Each line's base amount is rounded on its own, so an entry whose lines balance in their one
  // currency can miss balance in base by a few minor units (2 USD split 1 + 1 at 70.12345678:
  // 1402469 against 701235 + 701235). When every line is in the same currency at the same rate
  // and the foreign amounts balance, the base residue goes onto the last line of the side with
  // more lines (on a tie, the side of the entry's last line), so the entry balances in base too.
  // Should that line not hold enough, the rest goes onto the lines before it on the same side.
  // Lines stay as many and in the same order. Entries with lines at several rates are left alone.
  void settleBaseRounding();
  // The same for an entry at several rates whose base debits less credits must come to
  // `difference` (its exchangeDifference, which an exchange line then takes): the rest is
  // rounding, and it goes onto the lines as above.
  void settleRoundingTo(std::int64_t difference);

 private:
  // Moves `residue` (base debits less credits beyond what should stay) onto the lines of one
  // side, never taking a line below zero.
  void spreadResidue(std::int64_t residue);
};

}  // namespace quenvar
