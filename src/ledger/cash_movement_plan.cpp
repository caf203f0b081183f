/*
 * Maps the dialog's entries to one cash movement. The fields common to all modes are set first,
 * then the mode decides kind, amount and the extra fields.
 */
#include "ledger/cash_movement_plan.h"

#include "core/decimal_format.h"

namespace quenvar {

Decimal cashDifference(const std::string& amountText, const Decimal& balance) {
  // Unreadable text counts as the balance itself, so the difference is zero and a correction posts
  // nothing.
  const Decimal counted = DecimalFormat::parseInput(amountText).value_or(balance);
  return counted - balance;
}

std::optional<CashMovement> planCashMovement(const CashAccountInfo& account,
                                             const CashMovementEntries& entries) {
  CashMovement movement;
  movement.cashAccountId = account.id;
  movement.clientRequestId = entries.clientRequestId;
  movement.date = entries.date;
  if (!entries.noteText.empty()) movement.description = entries.noteText;
  if (entries.foreign) movement.exchangeRate = DecimalFormat::parseInput(entries.rateText);
  switch (entries.mode) {
    case MovementMode::owner:
      movement.kind = entries.addMoney ? "Deposit" : "Withdrawal";
      // Text that does not read becomes a default Decimal here instead of an error, so the caller
      // has to check the amount beforehand.
      movement.amount = DecimalFormat::parseInput(entries.amountText).value_or(Decimal());
      break;
    case MovementMode::move:
      movement.kind = "Transfer";
      movement.amount = DecimalFormat::parseInput(entries.amountText).value_or(Decimal());
      movement.toCashAccountId = entries.targetId;
      break;
    case MovementMode::correct: {
      // The sign moves into increase and the amount stays positive: a balance of 100 counted as 80
      // gives -20, posted as amount 20 with increase false.
      const Decimal difference = cashDifference(entries.amountText, account.balance);
      if (difference.isZero()) return std::nullopt;
      movement.kind = "Correction";
      movement.amount = difference.abs();
      movement.increase = difference.sign() > 0;
      movement.reason = entries.reason;
      break;
    }
  }
  return movement;
}

}  // namespace quenvar
