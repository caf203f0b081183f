// Reversals: a posted transaction is cancelled by its mirror image, dated today, and marked
// "Reversed". A reversal is never reversed itself, and a charge that a posted payment settles
// waits until that payment is reversed.
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_posting_engine.h"

namespace quenvar {

namespace {

// Whether a posted payment of the business (?2) settles the charge ?1.
constexpr std::string_view kSettled =
    "SELECT 1 FROM ledger_allocations a JOIN ledger_payments p ON p.id = a.payment_id "
    "JOIN ledger_transactions pt ON pt.id = p.transaction_id "
    "WHERE a.target_transaction_id = ?1 AND pt.status = 'Posted' AND p.business_id = ?2 "
    "AND pt.business_id = ?2 LIMIT 1";

constexpr std::string_view kMarkReversed =
    "UPDATE ledger_transactions SET status = 'Reversed', reversed_by_id = ? "
    "WHERE id = ? AND business_id = ?";

}  // namespace

// Posts the mirror image of a transaction and returns the new transaction's id. The checks, the
// posting and the marking share one transaction, so an original cannot end up marked without its
// reversal, or mirrored without being marked.
std::string LocalPostingEngine::reverse(Sql& sql, const std::string& businessId,
                                        const std::string& transactionId,
                                        const std::optional<std::string>& reason) {
  const LedgerBusiness row = business(sql, businessId);
  return sql.transaction([&]() -> std::string {
    // Looking up by business as well makes another business's transaction id count as not found.
    auto original = tables_.ledgerTransactions().selectOptional(
        sql, Where{"business_id = ? AND id = ?", {businessId, transactionId}});
    if (!original) throw LocalLedgerException("transaction_not_found", "Transaction not found.");
    // This also stops a second reversal, since the first one leaves the original with the status
    // "Reversed".
    if (original->status != "Posted") {
      throw LocalLedgerException("not_posted", "Only posted transactions can be reversed.");
    }
    if (original->type == "Reversal") {
      throw LocalLedgerException("cannot_reverse_reversal",
                                 "A reversal cannot itself be reversed.");
    }
    // The query counts payments that are still posted. Once a payment is reversed its allocation
    // rows no longer match, and the charge can be reversed in turn.
    if (sql.selectOptional(kSettled, {transactionId, businessId})) {
      throw LocalLedgerException(
          "has_allocations",
          "Payments are allocated to this transaction. Reverse those payments first.");
    }
    const auto lines = tables_.ledgerLines().select(
        sql, Where{"transaction_id = ?", {transactionId}}, "line_number");

    JournalDraft d;
    d.type = "Reversal";
    d.date = dateText(clock_.today());
    d.currencyCode = original->currencyCode;
    // The original's rate is kept although the date is today's; a current rate would give other
    // base amounts, and the two transactions would not cancel.
    d.rate = Decimal::parse(original->exchangeRate);
    d.amountMinor = original->amountMinor;
    d.description = clean(reason);
    if (!d.description) {
      d.description = "Reversal of " + original->number.value_or(original->id);
    }
    d.customerId = original->customerId;
    d.supplierId = original->supplierId;
    d.categoryId = original->categoryId;
    d.cashAccountId = original->cashAccountId;
    d.saleKind = original->saleKind;
    d.reversalOfId = original->id;
    for (const auto& line : lines) {
      DraftLine mirror;
      mirror.accountId = line.accountId;
      mirror.currencyCode = line.currencyCode;
      mirror.rate = Decimal::parse(line.exchangeRate);
      // Debit and credit change places in both the foreign and the base amounts: a line with a
      // base debit of 7,500 becomes one with a credit of 7,500. The base amounts are copied, not
      // worked out again from the rate, so rounding and exchange gain or loss lines cancel to the
      // minor unit too.
      mirror.foreignDebitMinor = line.foreignCreditMinor;
      mirror.foreignCreditMinor = line.foreignDebitMinor;
      mirror.debitMinor = line.creditMinor;
      mirror.creditMinor = line.debitMinor;
      mirror.description = line.description;
      mirror.customerId = line.customerId;
      mirror.supplierId = line.supplierId;
      d.lines.push_back(std::move(mirror));
    }
    const std::string id = persist(sql, row, std::move(d), std::nullopt);
    // Marking comes after the posting because the original's row stores the reversal's id.
    sql.execute(kMarkReversed, {id, transactionId, businessId});
    return id;
  });
}

}  // namespace quenvar
