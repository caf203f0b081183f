// Pictures of the entry forms and of a party's page in the three languages, for a person to look
// at (not a check): run with --gtest_also_run_disabled_tests and QUENVAR_SHOTS=<folder>.
#include "entry_fixture.h"

#include "platform/async.h"

#include <QDir>

namespace quenvar::testing {
namespace {

class EntryPictures : public EntryFormTest, public ::testing::WithParamInterface<AppLanguage> {};

TEST_P(EntryPictures, DISABLED_Draw) {
  const QString folder = qEnvironmentVariable("QUENVAR_SHOTS", QDir::tempPath());
  const AppLanguage language = GetParam();
  const QString tag = language == AppLanguage::english ? "en"
                      : language == AppLanguage::dari  ? "fa"
                                                       : "ps";
  start(language, {1000, 900});
  const Party customer = addParty(PartyKind::customer, "Karim", "C-1", "0791234567");
  const Party supplier = addParty(PartyKind::supplier, "Wali", "S-1");
  const TransactionDetails sale = postSale(customer.id, "1250.5", daysAgo(3));
  postSale(customer.id, "300", daysAgo(1));
  postPayment(PartyKind::customer, customer.id, "200", cashAccount("AFN").id);
  // `ready`: a widget the page shows once it has read what it needs.
  auto draw = [&](const QString& location, const QString& name, const char* ready,
                  const std::function<void()>& act = {}) {
    go(location);
    waitUntil([&] { return exists(ready) && !exists("asyncView.progress"); });
    if (act) act();
    savePng(window_->window(), folder + "/" + name + "_" + tag + ".png");
  };
  draw(qs("/customers/" + customer.id), "party_detail", "party.charge");
  draw(qs("/customers/" + customer.id + "/sale"), "sale_goods", "op.amount", [&] {
    typeText("op.amount", "500");
    tap("op.kind.Transfer");
    typeText("op.fee", "20");
  });
  draw(qs("/customers/" + customer.id + "/sale?correct=" + sale.summary.id), "sale_correct", "op.amount");
  draw(qs("/customers/" + customer.id + "/payment"), "payment", "pay.amount",
       [&] { typeText("pay.amount", "1300"); });
  draw(qs("/suppliers/" + supplier.id + "/purchase"), "purchase", "op.amount");
  draw("/transactions/new/expense", "expense", "op.amount");
}

INSTANTIATE_TEST_SUITE_P(Languages, EntryPictures,
                         ::testing::Values(AppLanguage::english, AppLanguage::dari,
                                           AppLanguage::pashto));

}  // namespace
}  // namespace quenvar::testing
