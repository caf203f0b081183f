// The home page's "Who owes you" card over a device-mode business in a real database: only the
// customers who owe, their total, the reminder handed to WhatsApp, a tap that opens the customer,
// a reminder that nothing can take said in the snack bar, and a count that follows the digit
// choice however the card came to write it.
#include "ledger_fixture.h"

#include "app/screens/quenvar_app.h"
#include "books/ledger_families.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_row.h"
#include "platform/async.h"
#include "ui/forms/show_message.h"
#include "ui/text/money_text.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace quenvar::testing {
namespace {

using Json = nlohmann::ordered_json;

class WhoOwesCardTest : public LedgerScreenTest {
 protected:
  QString message() {
    SnackBar* bar = currentSnackBar(router());
    return bar != nullptr ? bar->message() : QString();
  }
};

TEST_F(WhoOwesCardTest, ListsWhoOwesRemindsAndOpensTheCustomer) {
  start();
  const Party karim =
      addParty(PartyKind::customer, "Karim", "C1", "0791234567", Decimal::parse("250"));
  addParty(PartyKind::customer, "Nadia", "C2", "0701234567", Decimal::parse("-100"));
  addParty(PartyKind::customer, "Ali", "C3", "0781234567");
  // The home page was open all along: the write refreshes it, as the forms' saves do.
  invalidateLedger(container(), businessId_);
  const QString row = QStringLiteral("whoOwes.") + QString::fromStdString(karim.id);
  go(QStringLiteral("/dashboard"));
  ASSERT_TRUE(waitUntil([&] { return exists(row); }));
  EXPECT_EQ(textOf("whoOwes.count"), "1 customer");
  EXPECT_EQ(find<MoneyText>(QStringLiteral("whoOwes.total"))->amount(), Decimal(250));
  EXPECT_EQ(findAll<PartyRow>(QStringLiteral("whoOwes.")).size(), 1);

  // Nothing can take a reminder yet (no WhatsApp, no share sheet): the snack bar says so.
  tap(QStringLiteral("whoOwes.remind.") + QString::fromStdString(karim.id));
  ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
  EXPECT_TRUE(currentSnackBar(router())->isError());

  std::vector<std::pair<std::string, Json>> launched;
  channels_->registerChannel(channels::kUrlLauncher,
                             [&launched](const std::string& method, const Json& args) {
                               launched.emplace_back(method, args);
                               return Json{{"launched", true}};
                             });
  tap(QStringLiteral("whoOwes.remind.") + QString::fromStdString(karim.id));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].first, "launch");
  const std::string url = launched[0].second["url"].get<std::string>();
  EXPECT_NE(url.find("93791234567"), std::string::npos) << url;

  tap(row);
  EXPECT_EQ(router()->currentLocation(),
            QStringLiteral("/customers/") + QString::fromStdString(karim.id));
}

// In Pashto the count is in Persian digits until Latin ones are chosen; from then on it is in
// Latin digits, also when the book's change brings the card a new list while the page is open.
TEST_F(WhoOwesCardTest, TheCountFollowsTheDigitChoice) {
  start(AppLanguage::pashto);
  addParty(PartyKind::customer, "Karim", "C1", "0791234567", Decimal::parse("250"));
  addParty(PartyKind::customer, "Nadia", "C2", "0701234567", Decimal::parse("100"));
  invalidateLedger(container(), businessId_);
  go(QStringLiteral("/dashboard"));
  const QString count = QStringLiteral("whoOwes.count");
  ASSERT_TRUE(waitUntil([&] { return findAll<PartyRow>(QStringLiteral("whoOwes.")).size() == 2; }));
  EXPECT_TRUE(textOf(count).contains(QChar(0x06F2))) << textOf(count).toStdString();

  runToCompletion(
      updateAppSettings(container(), [](const AppSettings& s) { return s.withLatinDigits(true); }));
  pump();
  EXPECT_TRUE(textOf(count).contains(QLatin1Char('2'))) << textOf(count).toStdString();

  // A third customer: the card writes its list again, outside the making of the page.
  addParty(PartyKind::customer, "Ali", "C3", "0781234567", Decimal::parse("75"));
  invalidateLedger(container(), businessId_);
  ASSERT_TRUE(waitUntil([&] { return findAll<PartyRow>(QStringLiteral("whoOwes.")).size() == 3; }));
  EXPECT_TRUE(textOf(count).contains(QLatin1Char('3'))) << textOf(count).toStdString();
  EXPECT_FALSE(textOf(count).contains(QChar(0x06F3))) << textOf(count).toStdString();
}

}  // namespace
}  // namespace quenvar::testing
