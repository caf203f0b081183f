/*
 * Sorts a party's own figures and those of its linked record into a customer side and a supplier
 * side, whichever of the two records it starts from, and words their net as a sentence.
 */
#include "ledger/linked_sides.h"

#include "localization/texts/ledger_share_texts.h"

namespace quenvar {

LinkedSides LinkedSides::of(const Party& party) {
  const bool customer = party.kind == PartyKind::customer;
  const Decimal linked = party.linkedBalance.value_or(Decimal());
  const std::string linkedCurrency = party.linkedPartyCurrencyCode.value_or(std::string());
  const std::string linkedId = party.linkedPartyId.value_or(std::string());
  LinkedSides sides;
  sides.owesYou = customer ? party.balance : linked;
  sides.owesYouCurrency = customer ? party.currencyCode : linkedCurrency;
  sides.youOwe = customer ? linked : party.balance;
  sides.youOweCurrency = customer ? linkedCurrency : party.currencyCode;
  // Compares the optional itself, not the emptied copy above: an absent linked currency equals no
  // string, so a party without one never counts as sharing a currency.
  sides.sameCurrency = party.linkedPartyCurrencyCode == party.currencyCode;
  sides.customerId = customer ? party.id : linkedId;
  sides.otherRoute = (customer ? "/suppliers/" : "/customers/") + linkedId;
  return sides;
}

std::string netSentence(const AppLocalizations& l10n, const Decimal& net,
                        const std::string& formattedAbsNet) {
  namespace s = texts::ledgerShare;
  if (net.isZero()) return tr(l10n, s::netNothing);
  return tr(l10n, net.sign() > 0 ? s::netOwesYou : s::netYouOwe, {{"amount", formattedAbsNet}});
}

}  // namespace quenvar
