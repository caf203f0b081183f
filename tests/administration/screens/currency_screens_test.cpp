// The currencies and exchange-rates screens with their dialogs, for a server business against
// the loopback server and for a device-mode business over the real database.
#include "administration/screens/admin_screen_fixture.h"
#include "administration/screens/currencies_screen.h"
#include "administration/screens/exchange_rates_screen.h"
#include "core/date_display.h"
#include "localization/texts/administration_texts.h"
#include "platform/clock.h"
#include "platform/sql.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

// Passed to start() by the two server tests as the signed-in user's permissions. The device-mode
// test starts through startWithDeviceBusiness() and does not use them.
const std::vector<std::string> kCurrencyRights = {"business.read", "currencies.manage"};

// Fixture for the screen tests. The server tests fill admin_ or server_ first, then call start()
// and goTo(), and wait for a card by key, because the lists load asynchronously and the first load
// has to find the data already in place.
class CurrencyScreensTest : public AdminScreenTest {
 protected:
  // Answers the request for the currency catalogue, which is separate from the business's own list
  // set with admin_.setCurrencies(). PKR stands in the catalogue but not in the business, so the
  // add dialog has one entirely new currency to offer. Call it before the dialog is opened.
  void serveCatalogue() {
    server_.reply(
        "GET", "/api/v1/currencies",
        Reply::json(Json::array(
            {Json{{"code", "AFN"},
                  {"name", "Afghan Afghani"},
                  {"symbol", "؋"},
                  {"decimalPlaces", 2}},
             Json{{"code", "USD"}, {"name", "US Dollar"}, {"symbol", "$"}, {"decimalPlaces", 2}},
             Json{{"code", "EUR"}, {"name", "Euro"}, {"symbol", "€"}, {"decimalPlaces", 2}},
             Json{{"code", "PKR"},
                  {"name", "Pakistani Rupee"},
                  {"symbol", "Rs"},
                  {"decimalPlaces", 2}}})));
  }
  // Reads the entries in display order, so comparing the whole list catches a missing, an extra
  // and a misplaced entry alike.
  QStringList choices(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
};

TEST_F(CurrencyScreensTest, ServerCurrenciesAreListedSwitchedAndAdded) {
  serveCatalogue();
  // One currency for each state of a card: AFN is the base, EUR is inactive and has no rate, and
  // USD is active with a recorded rate. The last two flags are base and active, in that order.
  admin_.setCurrencies(
      {FakeAdminServer::currency("AFN", "Afghan Afghani", "؋", true, true),
       FakeAdminServer::currency("EUR", "Euro", "€", false, false),
       FakeAdminServer::currency("USD", "US Dollar", "$", false, true,
                                 FakeAdminServer::rate("USD", "AFN", "70.5", "2025-02-20"))});
  start("Owner", kCurrencyRights);
  goTo("/settings/currencies");
  ASSERT_TRUE(waitFor("currency.AFN"));

  // The base: a chip, no rate line, no switch, and a tap goes nowhere.
  EXPECT_EQ(chipsOf(find("currency.AFN")), QStringList{"Base"});
  EXPECT_TRUE(textsIn(find("currency.AFN")).contains("AFN — Afghan Afghani"));
  EXPECT_TRUE(textsIn(find("currency.AFN")).contains("؋"));
  // The title and the symbol checked above make up the whole count. A rate line or "No rate
  // recorded" on the base would raise it to three.
  EXPECT_EQ(textsIn(find("currency.AFN")).size(), 2);
  EXPECT_FALSE(exists("currency.AFN.active"));
  tap("currency.AFN");
  EXPECT_EQ(router().currentLocation(), "/settings/currencies");
  EXPECT_EQ(chipsOf(find("currency.EUR")), QStringList{"Inactive"});
  EXPECT_TRUE(textsIn(find("currency.EUR")).contains("No rate recorded"));
  // The date part is built with formatDate() itself, so this pins the rate, the separator and the
  // presence of the date without fixing the date format here.
  EXPECT_TRUE(
      textsIn(find("currency.USD"))
          .contains("1 USD = 70.5 AFN · " +
                    QString::fromStdString(formatDate(
                        DisplayOptions{.language = AppLanguage::english},
                        std::chrono::year_month_day(std::chrono::year(2025), std::chrono::month(2),
                                                    std::chrono::day(20))))));

  // Switching USD off goes to the server and the list shows it inactive.
  tap("currency.USD.active");
  // The card is looked up again on each poll, so no pointer is held to a card that a reload may
  // replace.
  ASSERT_TRUE(waitUntil([&] { return chipsOf(find("currency.USD")) == QStringList{"Inactive"}; }));
  EXPECT_EQ(server_.requests("PUT", "/api/v1/businesses/b-1/currencies/USD/active").at(0).body,
            R"({"isActive":false})");

  // The dialog offers the catalogue's currencies that are not active (inactive ones again).
  tap("currencies.add");
  QDialog* dialog = find<QDialog>("addCurrencyDialog");
  ASSERT_NE(dialog, nullptr);
  auto* choice = find<QComboBox>("currency.choice", dialog);
  // "Other" does not come from the catalogue, so a single entry would not show that the reply has
  // arrived. More than one does.
  ASSERT_TRUE(waitUntil([&] { return choice->count() > 1; }));
  // The order is the catalogue's, not the business's: AFN is left out because it is active, USD is
  // back because it was switched off above, and EUR was inactive from the start.
  EXPECT_EQ(choices(choice), (QStringList{"USD — US Dollar", "EUR — Euro", "PKR — Pakistani Rupee",
                                          "Other (new ISO code)"}));
  // Nothing has been picked yet. The error shows that the dialog opens without silently choosing
  // USD, its first entry.
  tap("currency.submit", dialog);
  EXPECT_EQ(textOf("currency.choice.error", dialog), "This field is required");
  pickInCombo(choice, "PKR — Pakistani Rupee");
  EXPECT_FALSE(dialog->findChild<QWidget*>("currency.code")->isVisible());
  tap("currency.submit", dialog);
  ASSERT_TRUE(waitFor("currency.PKR"));
  // A catalogue currency is sent by its code alone; name, symbol and decimal places go as null
  // because their fields were not filled in.
  EXPECT_EQ(server_.requests("POST", "/api/v1/businesses/b-1/currencies").at(0).body,
            R"({"code":"PKR","name":null,"symbol":null,"decimalPlaces":null})");
  EXPECT_FALSE(exists("addCurrencyDialog"));
  EXPECT_EQ(currentSnackBar(page())->message(), "Changes saved");
}

TEST_F(CurrencyScreensTest, ServerRatesComeInPagesAndASavedRateIsShownAfterTheReload) {
  admin_.setCurrencies({FakeAdminServer::currency("AFN", "Afghan Afghani", "؋", true, true),
                        FakeAdminServer::currency("USD", "US Dollar", "$", false, true)});
  std::vector<Json> rates;
  // The 120 rates run from 60 to 179 and share one old date, so a rate saved today sorts apart
  // from all of them.
  for (int i = 0; i < 120; ++i) {
    rates.push_back(FakeAdminServer::rate("USD", "AFN", std::to_string(60 + i), "2024-01-01"));
  }
  admin_.setRates("USD", rates);
  start("Owner", kCurrencyRights);
  goTo("/settings/currencies");
  ASSERT_TRUE(waitFor("currency.USD"));
  tap("currency.USD");
  EXPECT_EQ(router().currentLocation(), "/settings/currencies/USD");
  auto* screen = page()->findChild<ExchangeRatesScreen*>();
  // findChild() searches descendants and not the object it is called on, so the page is also tried
  // as the screen itself.
  if (screen == nullptr) screen = qobject_cast<ExchangeRatesScreen*>(page());
  ASSERT_NE(screen, nullptr);
  // Checked before the replies are waited for: a list still loading must not claim that there are
  // no rates.
  EXPECT_TRUE(exists("rates.loading", page()));
  EXPECT_FALSE(exists("rates.empty", page()));
  ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
  pump();  // rows added to a shown list are shown by a queued event
  EXPECT_EQ(screen->rates().size(), 120u);
  EXPECT_EQ(findAllByKey("rate.entry", page()).size(), 120);
  // Three requests for 120 rates: the screen fetches the further pages by itself, without a tap. A
  // screen that stopped after the first page would also fail the two counts above.
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/exchange-rates"), 3u);

  tap("rates.add");
  QDialog* dialog = find<QDialog>("addRateDialog");
  typeText("rate.value", "71.125", dialog);
  typeText("rate.source", "  Sarai Shahzada ", dialog);
  tap("rate.submit", dialog);
  // Both conditions are needed. Before the reload begins loading() is already false, but with 120
  // rates; during it the list may still be filling.
  ASSERT_TRUE(waitUntil([&] { return screen->rates().size() == 121u && !screen->loading(); }));
  // No date was typed, so the dialog's default has to be today. The rate travels as a string,
  // which keeps 71.125 exact, and the spaces around the source are trimmed.
  EXPECT_EQ(server_.requests("POST", "/api/v1/businesses/b-1/exchange-rates").at(0).body,
            R"({"currencyCode":"USD","rate":"71.125","effectiveDate":")" +
                toIsoDate(SystemClock::instance().today()) + R"(","source":"Sarai Shahzada"})");
  // The new rate is dated today and the others 2024-01-01, so it must stand first.
  EXPECT_TRUE(textsIn(findAllByKey("rate.entry", page()).front()).contains("1 USD = 71.125 AFN"));
}

TEST_F(CurrencyScreensTest, DeviceCurrenciesAreAddedSwitchedAndRatedOverTheDatabase) {
  const std::string businessId = startWithDeviceBusiness(AppLanguage::dari, "AFN");
  goTo("/settings/currencies");
  ASSERT_TRUE(waitFor("currency.USD"));
  EXPECT_FALSE(exists("currency.AFN.active"));

  // Off, then the list shows it inactive; the base never has a switch.
  tap("currency.EUR.active");
  // An active currency that is not the base has no chip, so any chip at all means the list has
  // been refreshed. The wording is checked afterwards.
  ASSERT_TRUE(waitUntil([&] { return !chipsOf(find("currency.EUR")).isEmpty(); }));
  EXPECT_EQ(chipsOf(find("currency.EUR")),
            QStringList{textFor(AppLanguage::dari, texts::administration::inactive)});

  // A new currency: a two-letter code or one with a digit is refused, three letters pass.
  tap("currencies.add");
  QDialog* dialog = find<QDialog>("addCurrencyDialog");
  auto* choice = find<QComboBox>("currency.choice", dialog);
  // Picked by position because its text is in Dari here. "Other" is the last entry, and choosing
  // it reveals the code field.
  pickInCombo(choice, choice->count() - 1);
  ASSERT_TRUE(find("currency.code", dialog)->isVisible());
  typeText("currency.name", "Turkish Lira", dialog);
  typeText("currency.symbol", "TL", dialog);
  for (const char* bad : {"tr", "t1y"}) {
    typeText("currency.code", bad, dialog);
    tap("currency.submit", dialog);
    EXPECT_TRUE(find("currency.code.error", dialog)->isVisible()) << bad;
  }
  // Typed in small letters, yet the card waited for below is currency.TRY: the code is stored in
  // capitals.
  typeText("currency.code", "try", dialog);
  tap("currency.submit", dialog);
  ASSERT_TRUE(waitFor("currency.TRY"));

  // A rate of zero is refused with the Dari example; Persian digits are read.
  tap("currency.USD");
  ASSERT_TRUE(waitFor("rates.empty", page()));
  tap("rates.add");
  dialog = find<QDialog>("addRateDialog");
  typeText("rate.value", "0", dialog);
  tap("rate.submit", dialog);
  EXPECT_EQ(textOf("rate.value.error", dialog), "عددی بزرگتر از صفر وارد کنید، مثلاً ۷۰٫۲۵");
  typeText("rate.value", "۷۰٫۲۵", dialog);
  tap("rate.submit", dialog);
  ASSERT_TRUE(waitFor("rate.entry", page()));
  // Reads the table directly, past the screen, to see what was really stored. runToCompletion()
  // waits for the asynchronous query and hands back its rows.
  const std::vector<std::string> stored =
      runToCompletion(root_->database()->run([businessId](Sql& sql) {
        std::vector<std::string> rows;
        for (const SqlRow& row : sql.select("SELECT currency_code, effective_date, rate FROM "
                                            "ledger_rates WHERE business_id = ?",
                                            {SqlValue(businessId)})) {
          rows.push_back(row.text("currency_code") + " " + row.text("effective_date") + " " +
                         row.text("rate"));
        }
        return rows;
      }));
  // Comparing the whole vector also proves that there is exactly one row, so the refused zero left
  // nothing behind. The Persian digits are stored as plain 70.25.
  EXPECT_EQ(stored, std::vector<std::string>{"USD " + toIsoDate(SystemClock::instance().today()) +
                                             " 70.25"});
  // U+2066 and U+2069 enclose the text as a left-to-right isolate, so the equation keeps its order
  // inside a right-to-left interface.
  EXPECT_EQ(textsIn(findAllByKey("rate.entry", page()).front()).value(0),
            QString(QChar(0x2066)) + "۱ USD = ۷۰٫۲۵ AFN" + QChar(0x2069));
}

// The decimals are neither padded nor rounded: 70.5 does not become 70.50, and 1234.00125 keeps
// all five places while its whole part is grouped as 1,234.
TEST(FormatRate, KeepsEveryDecimalInTheLanguagesDigits) {
  ExchangeRateInfo rate;
  rate.currencyCode = "USD";
  rate.baseCurrencyCode = "AFN";
  rate.rate = Decimal::parse("70.5");
  ScreenWindow english;
  EXPECT_EQ(formatRate(english.window(), rate), "1 USD = 70.5 AFN");
  rate.rate = Decimal::parse("1234.00125");
  EXPECT_EQ(formatRate(english.window(), rate), "1 USD = 1,234.00125 AFN");
  ScreenWindow dari(AppLanguage::dari);
  const QString text = formatRate(dari.window(), rate);
  EXPECT_TRUE(text.startsWith(QString(QChar(0x2066)) + "۱ USD = ")) << text.toStdString();
  // Checks the five fraction digits without fixing which separators Dari uses.
  EXPECT_TRUE(text.contains("۰۰۱۲۵")) << text.toStdString();
}

}  // namespace
}  // namespace quenvar
