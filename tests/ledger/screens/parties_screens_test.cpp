// The customer list and the party form over a device-mode business in a real database: search,
// the archived filter and Restore, permissions of the floating button, the form's checks, a save
// that is repeated after a refusal with the same client request identifier, and the currency
// drop-down that keeps an inactive currency of the party.
#include "ledger_fixture.h"

#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/party_form_screen.h"
#include "ledger/screens/party_row.h"
#include "platform/async.h"
#include "ui/show_message.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

class PartiesScreenTest : public LedgerScreenTest {};

bool shown(const QString& key) { return exists(key); }
TEST_F(PartiesScreenTest, SearchArchiveAndRestore) {
  start();
  addParty(PartyKind::customer, "Karim", "C-1", "0791234567", Decimal::parse("250"));
  const Party nadia = addParty(PartyKind::customer, "Nadia", "C-2", "0701234567");
  go("/customers");
  ASSERT_TRUE(waitUntil([] { return shown("party.Karim") && shown("party.Nadia"); }));
  EXPECT_TRUE(shown("customers.new"));

  // A balance with its word and colour; a zero balance is settled and keeps its colour.
  auto* karim = find<PartyRow>("party.Karim");
  ASSERT_NE(karim, nullptr);
  EXPECT_TRUE(textsIn(karim).contains("Receivable"));
  EXPECT_EQ(karim->subtitle(), isolateLtr("C-1 · +93791234567"));
  auto* money = findOfType<MoneyText>(karim);
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(money->text(), isolateLtr("250.00 AFN"));
  EXPECT_EQ(money->color(), themeOf(money).colors.warning);
  EXPECT_TRUE(textsIn(find<PartyRow>("party.Nadia")).contains("Settled"));
  EXPECT_FALSE(findOfType<MoneyText>(find<PartyRow>("party.Nadia"))->color().has_value());

  typeText("customers.search", "Nad");
  ASSERT_TRUE(waitUntil([] { return shown("party.Nadia") && !shown("party.Karim"); }));
  typeText("customers.search", "zzz");
  ASSERT_TRUE(waitUntil([] { return showsText("No customers yet"); }));
  typeText("customers.search", "   ");
  ASSERT_TRUE(waitUntil([] { return shown("party.Karim"); }));

  // The archive: only archived parties, Restore, no floating button.
  runToCompletion(ledger()->archiveParty(businessId_, PartyKind::customer, nadia.id));
  tap("customers.archived");
  ASSERT_TRUE(waitUntil([] { return shown("party.restore.Nadia"); }));
  EXPECT_FALSE(shown("party.Karim"));
  EXPECT_FALSE(shown("customers.new"));
  tap("party.restore.Nadia");
  ASSERT_TRUE(waitUntil([] { return showsText("Nothing archived."); }));
  EXPECT_TRUE(showsText("Restored"));
  tap("customers.archived");
  ASSERT_TRUE(waitUntil([] { return shown("party.Nadia"); }));

  tap("party.Nadia");
  EXPECT_EQ(router()->currentLocation(), "/customers/" + qs(nadia.id));
}

TEST_F(PartiesScreenTest, FormChecksThenCreatesWithTheSameRequestIdentifierOnRetry) {
  start();
  addParty(PartyKind::customer, "Karim", "K1", "0791234567");
  go("/customers/new");
  ASSERT_TRUE(waitUntil([] { return shown("party.save"); }));
  EXPECT_TRUE(shown("party.opening"));
  auto* form = findOfType<PartyFormScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(textOf(find<QComboBox>("party.currency")), "AFN");

  tap("party.save");
  EXPECT_TRUE(findByText("This field is required") != nullptr);
  EXPECT_TRUE(findByText("A mobile number is required") != nullptr);

  // A field's error goes as soon as the field changes; the others stay.
  typeText("party.name", "Aziz");
  EXPECT_FALSE(shown("party.name.error"));
  EXPECT_TRUE(shown("party.phone.error"));
  typeText("party.phone", "0701112233");
  EXPECT_FALSE(shown("party.phone.error"));
  typeText("party.opening", "abc");
  tap("party.save");
  EXPECT_EQ(textOf("party.opening.error"), "Enter an amount greater than zero");
  typeText("party.opening", "-150");
  EXPECT_FALSE(shown("party.opening.error"));
  // The code of another customer is refused by the ledger; the form stays filled.
  auto* code = findAllOfType<QLineEdit>(form).at(1);
  typeText(code, "K1");
  tap("party.save");
  ASSERT_TRUE(waitUntil([] { return currentSnackBar(findOfType<PartyFormScreen>()) != nullptr; }));
  EXPECT_TRUE(currentSnackBar(form)->isError());
  EXPECT_EQ(textOf(find<QLineEdit>("party.name")), "Aziz");
  const std::string requestId = form->clientRequestId();

  typeText(code, "A1");
  pressKey(find<QLineEdit>("party.name"), Qt::Key_Return);  // Enter saves too
  ASSERT_TRUE(waitUntil([&] { return router()->currentLocation() != "/customers/new"; }));
  // In device mode the request identifier becomes the new party's id.
  EXPECT_EQ(router()->currentLocation(), "/customers/" + qs(requestId));
  const Party aziz =
      runToCompletion(ledger()->party(businessId_, PartyKind::customer, requestId));
  EXPECT_EQ(aziz.balance, Decimal::parse("-150"));
  EXPECT_TRUE(showsText("Changes saved"));
}

TEST_F(PartiesScreenTest, TheCurrencyDropDownKeepsThePartysOwnCurrency) {
  BusinessCurrencyInfo afn{.code = "AFN", .isActive = true};
  BusinessCurrencyInfo usd{.code = "USD", .isActive = false};
  BusinessCurrencyInfo eur{.code = "EUR", .isActive = true};
  EXPECT_EQ(currencyChoices({afn, usd, eur}, "USD"),
            (std::vector<std::string>{"AFN", "EUR", "USD"}));
  EXPECT_EQ(currencyChoices({afn, eur}, "EUR"), (std::vector<std::string>{"AFN", "EUR"}));
  EXPECT_EQ(currencyChoices({}, "AFN"), (std::vector<std::string>{"AFN"}));
  EXPECT_TRUE(currencyChoices({usd}, "").empty());

  start();
  const Party karim = addParty(PartyKind::supplier, "Karim", "S1");
  go("/suppliers/" + qs(karim.id) + "/edit");
  ASSERT_TRUE(waitUntil([] { return textOf("party.name") == "Karim"; }));
  EXPECT_FALSE(shown("party.opening"));
  EXPECT_EQ(textOf(find<QComboBox>("party.currency")), "AFN");
}

}  // namespace
}  // namespace quenvar::testing
