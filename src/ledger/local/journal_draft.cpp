/*
 * Builds journal lines that carry a foreign amount and its base amount, then evens out the base
 * totals. Each line is rounded to base minor units separately, so lines that balance exactly in
 * foreign currency can differ slightly in base. The settling methods work out that residue once
 * the lines are in place and spread it over base amounts only; foreign amounts and rates stay as
 * entered.
 */
#include "ledger/local/journal_draft.h"

#include "ledger/local/local_ledger_exception.h"
#include "ledger/local/minor.h"

#include <algorithm>
#include <utility>

namespace quenvar {

DraftLine DraftLine::atRate(std::string accountId, std::string currencyCode, const Decimal& rate,
                            std::int64_t debit, std::int64_t credit, LineOptions options) {
  DraftLine line;
  line.accountId = std::move(accountId);
  line.currencyCode = std::move(currencyCode);
  line.foreignDebitMinor = debit;
  line.foreignCreditMinor = credit;
  line.debitMinor = Minor::toBase(debit, rate);
  line.creditMinor = Minor::toBase(credit, rate);
  line.rate = rate;
  line.description = std::move(options.description);
  line.customerId = std::move(options.customerId);
  line.supplierId = std::move(options.supplierId);
  return line;
}

DraftLine DraftLine::base(std::string accountId, std::int64_t debit, std::int64_t credit,
                          std::string baseCurrencyCode, std::optional<std::string> description) {
  DraftLine line;
  line.accountId = std::move(accountId);
  line.currencyCode = std::move(baseCurrencyCode);
  line.foreignDebitMinor = debit;
  line.foreignCreditMinor = credit;
  line.debitMinor = debit;
  line.creditMinor = credit;
  // Rate 1 makes exchangeDifference count the line at exactly its base amount.
  line.rate = 1;
  line.description = std::move(description);
  return line;
}

void JournalDraft::add(const std::string& accountId, std::int64_t debit, std::int64_t credit,
                       LineOptions options) {
  if (debit < 0 || credit < 0) {
    throw LocalLedgerException("negative_amount", "Journal line amounts cannot be negative.");
  }
  // True when both are zero and when both are positive: 0/0 and 5/5 are refused, 5/0 passes.
  if ((debit == 0) == (credit == 0)) {
    throw LocalLedgerException("invalid_line_side",
                               "A journal line must have either a debit or a credit amount.");
  }
  lines.push_back(
      DraftLine::atRate(accountId, currencyCode, rate, debit, credit, std::move(options)));
}

std::int64_t JournalDraft::totalDebit() const {
  std::int64_t total = 0;
  for (const auto& line : lines) total = Minor::add(total, line.debitMinor);
  return total;
}

std::int64_t JournalDraft::totalCredit() const {
  std::int64_t total = 0;
  for (const auto& line : lines) total = Minor::add(total, line.creditMinor);
  return total;
}

// Sums the unrounded products and rounds once at the end, so the rounding of single lines does not
// enter the result. A debit of 100 at 1.5 against a credit of 149 at 1 gives 1.
std::int64_t JournalDraft::exchangeDifference() const {
  Decimal exact(0);  // in base minor units
  for (const auto& line : lines) {
    exact += Decimal::fromInt64(line.foreignDebitMinor) * line.rate;
    exact -= Decimal::fromInt64(line.foreignCreditMinor) * line.rate;
  }
  // fromDecimal takes units: it rounds the figure in minor units half away from zero.
  return Minor::fromDecimal(exact.shifted(-Minor::scalePlaces));
}

// Afterwards the debits should exceed the credits by `difference`. With debits 1003, credits 1000
// and a difference of 2, a residue of 1 is spread.
void JournalDraft::settleRoundingTo(std::int64_t difference) {
  if (lines.size() < 2) return;
  spreadResidue(Minor::add(Minor::add(totalDebit(), -totalCredit()), -difference));
}

void JournalDraft::settleBaseRounding() {
  if (lines.size() < 2) return;
  const DraftLine& first = lines.front();
  __int128 foreignBalance = 0;
  for (const auto& line : lines) {
    if (line.currencyCode != first.currencyCode || line.rate != first.rate) return;
    foreignBalance += line.foreignDebitMinor;
    foreignBalance -= line.foreignCreditMinor;
  }
  // A foreign imbalance means the base totals differ by more than rounding, so the lines are left
  // alone.
  if (foreignBalance != 0) return;
  spreadResidue(Minor::add(totalDebit(), -totalCredit()));
}

void JournalDraft::spreadResidue(std::int64_t residue) {  // what the credits lack
  if (residue == 0) return;
  std::size_t debits = 0;
  std::size_t credits = 0;
  for (const auto& line : lines) {
    if (line.isDebit()) ++debits;
    if (line.isCredit()) ++credits;
  }
  // The side with more lines takes the residue, and on a tie the side of the last line. A debit of
  // 100 against credits of 33 and 66 leaves 1, and the last credit becomes 67.
  bool onCredits = credits > debits || (credits == debits && lines.back().isCredit());
  if (!onCredits) residue = -residue;  // what the debits lack
  for (auto it = lines.rbegin(); it != lines.rend() && residue != 0; ++it) {
    if (onCredits ? !it->isCredit() : !it->isDebit()) continue;
    std::int64_t& amount = onCredits ? it->creditMinor : it->debitMinor;
    // A line never goes below zero; what it cannot take goes to the line before it.
    std::int64_t change = residue >= 0 ? residue : std::max(residue, -amount);
    // With a residue of -3 and credits of 50 and 2, the last line drops to 0 and the one before it
    // to 49.
    amount += change;
    residue -= change;
  }
}

}  // namespace quenvar
