// Corrections of posted entries: a posted transaction is never edited in place. Correcting opens
// the form that made it, prefilled; the form records a new transaction and then finishCorrection
// cancels the old one by a reversal whose reason names it.
//
// correctionRoute(details)   the location of the correcting form ("?correct=<id>" on the sale,
//                            purchase, payment, income or expense form), or none: invoices, other
//                            types, and sales, purchases or payments without their party
// correctionReason / deletionReason   "Corrected entry <number>" / "Deleted entry <number>" in the
//                            language given (an entry without a number gives the empty number)
// finishCorrection           reverses the old entry with the correction reason, then refreshes the
//                            ledger views; on a refusal (ApiException or any other error the
//                            ledger raises) it gives the sentence "The corrected entry was saved,
//                            but entry <number> could not be cancelled. Delete it yourself: " and
//                            the described error, and refreshes nothing.
//
// finishCorrection touches no screen: a form runs it after its own save whether or not the form is
// still open, so a new entry never stands beside the entry it replaces. It holds the ledger
// interface it read at the start, and reaches the container only to invalidate.
#pragma once

#include "ledger/ledger_records.h"
#include "localization/app_localizations.h"
#include "platform/state_container.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace quenvar {

std::optional<std::string> correctionRoute(const TransactionDetails& details);

std::string correctionReason(const AppLocalizations& l10n, const OptionalText& number);
std::string deletionReason(const AppLocalizations& l10n, const OptionalText& number);

QCoro::Task<std::optional<std::string>> finishCorrection(StateContainer& container,
                                                         const AppLocalizations& l10n,
                                                         std::string businessId,
                                                         TransactionSummary old);

}  // namespace quenvar
