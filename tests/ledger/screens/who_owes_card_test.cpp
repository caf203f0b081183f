// The home page's "Who owes you" card over a device-mode business in a real database: only the
// customers who owe, their total, the reminder handed to WhatsApp, a tap that opens the customer,
// and a reminder that nothing can take said in the snack bar.
#include "ledger_fixture.h"

#include "books/ledger_families.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_row.h"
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

}  // namespace
}  // namespace quenvar::testing
