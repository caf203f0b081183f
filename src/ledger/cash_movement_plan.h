// The rules of the cash-movement dialog: the three modes, the difference a counted balance makes,
// and the CashMovement each mode posts. The dialog (ledger/screens/cash/cash_ledger_screen.h) only
// gathers the entries; this file decides what is posted.
//
//   mode      kind posted                     amount                      increase  reason
//   owner     "Deposit" / "Withdrawal"        the typed amount            false     none
//   move      "Transfer" (toCashAccountId)    the typed amount            false     none
//   correct   "Correction"                    |counted - balance|         diff > 0  the chosen one
//
// cashDifference: counted (the typed text read by DecimalFormat::parseInput, or the balance itself
// when the text does not read, empty included) minus the balance. A correction whose difference is
// zero posts nothing: planCashMovement gives none ("The balance is already correct.").
// The exchange rate goes along only for an account in a foreign currency, read from its text
// (none when empty or unreadable). The description is the note as typed; an empty one is none.
#pragma once

#include "ledger/ledger_inputs.h"
#include "ledger/ledger_records.h"
#include "platform/decimal.h"

#include <chrono>
#include <optional>
#include <string>

namespace quenvar {

enum class MovementMode { owner, move, correct };

struct CashMovementEntries {
  MovementMode mode = MovementMode::owner;
  std::string clientRequestId;
  std::chrono::year_month_day date;
  std::string amountText;
  std::string noteText;
  std::string rateText;
  bool foreign = false;           // the account's currency is not the base currency
  bool addMoney = true;           // owner mode
  std::optional<std::string> targetId;  // move mode
  std::string reason = "CountDifference";  // correct mode: or "OpeningBalance"
};

Decimal cashDifference(const std::string& amountText, const Decimal& balance);

// The movement to post, or none for a correction of zero. The entries must have passed the
// dialog's checks (a readable amount).
std::optional<CashMovement> planCashMovement(const CashAccountInfo& account,
                                             const CashMovementEntries& entries);

}  // namespace quenvar
