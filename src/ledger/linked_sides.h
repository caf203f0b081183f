// The two sides of a person who is both a customer and a supplier (a party with a linked record),
// seen from either record: what the person owes the business (the customer record's balance, in
// its currency) and what the business owes the person (the supplier record's balance, in its
// currency), the net of the two, the most that an offset can settle, and where the other record
// is. The same pair gives the same two sides from both records.
#pragma once

#include "ledger/ledger_records.h"
#include "localization/app_localizations.h"
#include "platform/decimal.h"

#include <string>

namespace quenvar {

struct LinkedSides {
  Decimal owesYou;              // the customer record's balance
  std::string owesYouCurrency;  // the customer record's currency
  Decimal youOwe;               // the supplier record's balance
  std::string youOweCurrency;   // the supplier record's currency
  bool sameCurrency = false;    // both records use one currency
  std::string customerId;       // the customer record of the pair
  std::string otherRoute;       // "/suppliers/<id>" from a customer, "/customers/<id>" else

  Decimal net() const { return owesYou - youOwe; }
  // The smaller side (either one when equal); an offset is possible only above zero.
  Decimal offsetMaximum() const { return owesYou < youOwe ? owesYou : youOwe; }

  // A party whose link fields are absent reads them as empty and zero.
  static LinkedSides of(const Party& party);
};

// "Net: owes you <amount>", "Net: you owe <amount>" or "Net: nothing to pay", by the sign of
// `net`; `formattedAbsNet` is the formatted absolute net.
std::string netSentence(const AppLocalizations& l10n, const Decimal& net,
                        const std::string& formattedAbsNet);

}  // namespace quenvar
