// The card of a person who is a customer and a supplier, over a device-mode business: the two
// sides and the net from both records, the offset dialog's limits and its posting, and who sees
// which action.
#include "ledger_fixture.h"

#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/linked_party_card.h"
#include "platform/async.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace quenvar::testing {
namespace {

// Two tests drive the linked card from opposite ends. The first saves both records through the
// ledger, links them, builds a card from each side, then posts an offset in the dialog and reads
// the customer back. The second never saves its party: it fills one by hand so that rights and
// currencies can be set freely, and checks only what the card offers and where its link leads.
class LinkedPartyTest : public LedgerScreenTest {};

TEST_F(LinkedPartyTest, BothRecordsShowTheSamePairAndAnOffsetStaysWithinItsMaximum) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567",
                                  Decimal::parse("300"));
  const Party supplier = addParty(PartyKind::supplier, "Karim", "S1", std::nullopt,
                                  Decimal::parse("120"));
  // The link comes after both saves, so `customer` and `supplier` still hold the unlinked state;
  // the loop below reads each party again to get the other side's name and balance.
  runToCompletion(ledger()->linkParty(businessId_, customer.id, supplier.id));
  const BusinessSummary business = BusinessSummary::device(businessId_, "Shop", "AFN");

  ScreenWindow cards;
  for (PartyKind kind : kPartyKinds) {
    const Party party = runToCompletion(ledger()->party(
        businessId_, kind, kind == PartyKind::customer ? customer.id : supplier.id));
    auto* card = cards.setContent(new LinkedPartyCard(container(), *router(), business, party));
    const QStringList texts = textsIn(card);
    EXPECT_TRUE(texts.contains(kind == PartyKind::customer ? "Same person as supplier: Karim"
                                                           : "Same person as customer: Karim"));
    const QList<MoneyText*> amounts = findAllOfType<MoneyText>(card);
    // Asserted rather than expected, because the next lines index both amounts.
    ASSERT_EQ(amounts.size(), 2);
    // The order is fixed by meaning, not by whose card it is: the customer balance comes first
    // even on the supplier's card.
    EXPECT_EQ(amounts[0]->amount(), Decimal::parse("300"));  // owes you
    EXPECT_EQ(amounts[1]->amount(), Decimal::parse("120"));  // you owe
    // 300 owed to the business less 120 it owes leaves 180 in its favour.
    EXPECT_EQ(textOf("linked.net", card), "Net: owes you " + isolateLtr("180.00 AFN"));
    EXPECT_TRUE(exists("linked.offset", card));
    EXPECT_TRUE(exists("linked.remove", card));
  }

  tap("linked.offset");
  auto* amount = find<QLineEdit>("offset.amount");
  ASSERT_NE(amount, nullptr);
  // The field opens with the smaller of the two balances, min(300, 120) = 120, which is also the
  // maximum.
  EXPECT_EQ(amount->text(), "120");
  typeText(amount, "120.01");
  tap("offset.save");
  EXPECT_TRUE(showsText("The offset can be at most 120.00 AFN."));
  typeText(amount, "0");
  tap("offset.save");
  EXPECT_TRUE(showsText("Enter an amount greater than zero"));
  typeText(amount, "100");
  tap("offset.save");
  // The field disappears with the dialog, so `amount` must not be used after this wait.
  ASSERT_TRUE(waitUntil([] { return !exists("offset.amount"); }));
  EXPECT_TRUE(showsText("Saved and posted"));
  // Offsetting 100 lowers both sides: 300 becomes 200 and 120 becomes 20.
  const Party after = runToCompletion(ledger()->party(businessId_, PartyKind::customer, customer.id));
  EXPECT_EQ(after.balance, Decimal::parse("200"));
  EXPECT_EQ(after.linkedBalance, Decimal::parse("20"));
}

TEST_F(LinkedPartyTest, ActionsFollowTheRightsAndTheCurrencies) {
  start();
  Party party;
  party.id = "c1";
  party.kind = PartyKind::customer;
  party.currencyCode = "AFN";
  party.balance = Decimal::parse("50");
  party.linkedPartyId = "s1";
  party.linkedPartyName = "Karim";
  party.linkedPartyCurrencyCode = "USD";
  party.linkedBalance = Decimal::parse("10");
  BusinessSummary reader = BusinessSummary::device(businessId_, "Shop", "AFN");
  // Both sides can be read but only customers can be written, and that is not enough for the card
  // to offer removing the link.
  reader.permissions = {"customers.read", "suppliers.read", "customers.write"};
  ScreenWindow cards;
  auto* card = cards.setContent(new LinkedPartyCard(container(), *router(), reader, party));
  // 50 AFN and 10 USD cannot be subtracted, so no net is shown.
  EXPECT_FALSE(exists("linked.net", card));
  EXPECT_TRUE(textsIn(card).contains(
      "The two records use different currencies, so they cannot be offset."));
  EXPECT_FALSE(exists("linked.offset", card));
  EXPECT_FALSE(exists("linked.remove", card));
  EXPECT_TRUE(exists("linked.open", card));
  tap("linked.open", card);
  EXPECT_EQ(router()->currentLocation(), "/suppliers/s1");
}

}  // namespace
}  // namespace quenvar::testing
