// The business list, hiding and showing businesses, and creating device-mode and server
// businesses, against the business endpoints on a loopback server and a real database file.
#include "businesses/screens/business_tile.h"
#include "businesses/screens/create_business_screen.h"
#include "invoicing/invoice_settings.h"
#include "support/screens/account_app_test.h"
#include "ui/forms/form_field.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The text without the directional isolates that keep codes in place in right-to-left text.
QString plain(QString text) {
  text.remove(QChar(0x2066));
  text.remove(QChar(0x2069));
  return text;
}

class BusinessScreensTest : public AccountAppTest {
 protected:
  void SetUp() override {
    accounts_.setCatalogue(Json::array(
        {Json{{"code", "AFN"}, {"name", "Afghani"}, {"symbol", "؋"}, {"decimalPlaces", 2}},
         Json{{"code", "USD"}, {"name", "US Dollar"}, {"symbol", "$"}, {"decimalPlaces", 2}}}));
  }

  void addSara() {
    accounts_.addAccount({.id = "user-1", .userName = "sara", .fullName = "Sara Ahmadi"},
                         "Secret-Pass-1");
  }
  AppSettings withOwner() const { return english().withDeviceOwnerName(std::string("Sara")); }

  // The names of the business cards shown, in order.
  QStringList listed() {
    QStringList names;
    for (BusinessTile* tile : findAllOfType<BusinessTile>(find("businesses"))) {
      names << textOf(tile->objectName() + ".name", tile);
    }
    return names;
  }
  QString subtitleOf(const std::string& id) {
    return plain(textOf(QString::fromStdString("business." + id + ".subtitle")));
  }
  // Chooses "Hide" in a card's menu (without the menu's own event loop).
  void hideFromMenu(const std::string& id) {
    auto* more = find<QToolButton>(QString::fromStdString("business.menu." + id));
    ASSERT_NE(more, nullptr);
    QAction* hide =
        more->menu()->findChild<QAction*>(QString::fromStdString("business.menu." + id + ".hide"));
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->text(), "Hide");
    hide->trigger();
    pump();
  }
};

TEST_F(BusinessScreensTest, SignedOutTheDeviceBusinessesAreListedByNameWithSignIn) {
  start(withOwner());
  const std::string zeta = createDeviceBusiness("Zeta", "USD");
  const std::string alpha = createDeviceBusiness("Alpha");
  go("/businesses");
  EXPECT_EQ(textOf("page.title"), "Select a business");
  EXPECT_EQ(listed(), (QStringList{"Alpha", "Zeta"}));
  EXPECT_EQ(textOf(QString::fromStdString("business." + alpha + ".avatar")), "A");
  EXPECT_EQ(subtitleOf(zeta), "USD · this device only");
  EXPECT_FALSE(exists("businesses.signOut"));
  EXPECT_FALSE(exists("businesses.offline"));
  EXPECT_FALSE(exists("businesses.hidden"));
  tap("businesses.signIn");
  EXPECT_EQ(location(), "/login");

  // Opening a business selects it and goes to the dashboard.
  go("/businesses");
  tap(QString::fromStdString("business." + zeta));
  ASSERT_TRUE(waitUntil([&] { return settings().selectedBusinessId() == zeta; }));
  EXPECT_TRUE(waitUntil([&] { return location() == "/dashboard"; }));
}

TEST_F(BusinessScreensTest, WithoutAServerSignInOpensTheServerScreen) {
  start(withOwner().withServerUrl(std::string()));
  go("/businesses");
  EXPECT_TRUE(exists("businesses.empty"));
  EXPECT_EQ(textOf("businesses.empty.text"),
            "You have no businesses yet. Create your first business.");
  tap("businesses.signIn");
  EXPECT_EQ(location(), "/server");
  EXPECT_TRUE(router()->canPop());
}

TEST_F(BusinessScreensTest, SignedInTheServerBusinessesFollowAndComeFromTheCacheWhenOffline) {
  addSara();
  start(withOwner());
  const std::string alpha = createDeviceBusiness("Alpha");
  // A server business with the device business's id is left out.
  profiles_.add(FakeAccountsServer::business(alpha, "Alpha on the server", "AFN"));
  profiles_.add(FakeAccountsServer::business("b-2", "Bazaar", "USD", "Accountant"));
  signIn("sara", "Secret-Pass-1");
  go("/businesses");
  ASSERT_TRUE(waitUntil([&] { return listed().size() == 2; }));
  EXPECT_EQ(listed(), (QStringList{"Alpha", "Bazaar"}));
  EXPECT_EQ(subtitleOf("b-2"), "USD · Accountant");
  EXPECT_TRUE(exists("businesses.signOut"));
  EXPECT_FALSE(exists("businesses.signIn"));
  EXPECT_FALSE(exists("businesses.offline"));

  // Signed in again while the server cannot be reached: the saved list with the banner.
  tap("businesses.signOut");
  ASSERT_TRUE(waitUntil([&] { return !signedIn(); }));
  EXPECT_TRUE(waitUntil([&] { return listed() == QStringList{"Alpha"}; }));
  server_.reply("GET", "/api/v1/businesses", Reply::dropped());
  signIn("sara", "Secret-Pass-1");
  go("/businesses");
  ASSERT_TRUE(waitUntil([&] { return exists("businesses.offline"); }));
  EXPECT_TRUE(textsIn(find("businesses.offline")).contains("You are offline — showing saved data"));
  EXPECT_EQ(listed(), (QStringList{"Alpha", "Bazaar"}));

  // Retry reads the list again.
  server_.on("GET", "/api/v1/businesses", [](const RecordedRequest&) {
    return Reply::json(Json::array({FakeAccountsServer::business("b-2", "Bazaar", "USD")}));
  });
  tap("businesses.offline.retry");
  ASSERT_TRUE(waitUntil([&] { return !exists("businesses.offline"); }));
  EXPECT_EQ(listed(), (QStringList{"Alpha", "Bazaar"}));
}

TEST_F(BusinessScreensTest, HidingTheSelectedBusinessUnselectsItAndShowingBringsItBack) {
  start(withOwner());
  const std::string alpha = createDeviceBusiness("Alpha");
  const std::string bazaar = createDeviceBusiness("Bazaar");
  update([alpha](const AppSettings& s) { return s.withSelectedBusinessId(alpha); });
  go("/businesses");

  // Cancelling changes nothing.
  hideFromMenu(alpha);
  EXPECT_EQ(textOf("confirmAction.title"), "Hide «Alpha»?");
  EXPECT_EQ(textOf("confirmAction.message"),
            "It disappears from the list on this device. Nothing is deleted: its records stay on "
            "this device. You can show it again from Settings › Hidden businesses.");
  tap("confirmAction.cancel");
  pump();
  EXPECT_EQ(listed(), (QStringList{"Alpha", "Bazaar"}));
  EXPECT_EQ(settings().selectedBusinessId(), alpha);

  hideFromMenu(alpha);
  tap("business.hide.confirm");
  ASSERT_TRUE(waitUntil([&] { return message() == "«Alpha» is hidden."; }));
  pump();
  EXPECT_EQ(location(), "/businesses");
  EXPECT_EQ(settings().selectedBusinessId(), std::nullopt);
  EXPECT_EQ(listed(), QStringList{"Bazaar"});
  EXPECT_EQ(textOf("businesses.hidden"), "Hidden businesses (1)");

  tap("businesses.hidden");
  pump();
  EXPECT_EQ(location(), "/businesses/hidden");
  EXPECT_EQ(textOf("page.title"), "Hidden businesses");
  EXPECT_EQ(textOf(QString::fromStdString("hidden." + alpha + ".name")), "Alpha");
  tap(QString::fromStdString("business.show." + alpha));
  ASSERT_TRUE(waitUntil([&] { return message() == "«Alpha» is shown again."; }));
  EXPECT_EQ(textOf("hidden.empty"), "No hidden businesses.");
  EXPECT_EQ(settings().selectedBusinessId(), std::nullopt);
  tap("page.back");
  pump();
  EXPECT_EQ(location(), "/businesses");
  EXPECT_EQ(listed(), (QStringList{"Alpha", "Bazaar"}));
  EXPECT_FALSE(exists("businesses.hidden"));
}

TEST_F(BusinessScreensTest, WithEveryBusinessHiddenTheEmptyTextAndTheHiddenButtonShowTogether) {
  start(withOwner());
  const std::string alpha = createDeviceBusiness("Alpha");
  update([alpha](const AppSettings& s) { return s.withBusinessHidden(alpha); });
  go("/businesses");
  EXPECT_TRUE(exists("businesses.empty"));
  EXPECT_EQ(textOf("businesses.hidden"), "Hidden businesses (1)");
}

TEST_F(BusinessScreensTest, ServerBusinessesGetTheServerTextWhenHidden) {
  addSara();
  profiles_.add(FakeAccountsServer::business("b-1", "Kabul Store", "AFN"));
  start(english());
  signIn("sara", "Secret-Pass-1");
  ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{"Kabul Store"}; }));
  hideFromMenu("b-1");
  EXPECT_TRUE(textOf("confirmAction.message").startsWith("It disappears from the list on this "
                                                         "device only."));
  pressKey(find("confirmAction"), Qt::Key_Escape);
  pump();
  EXPECT_EQ(listed(), QStringList{"Kabul Store"});
}

// The fiscal year's months as Afghanistan writes them: no Iranian form, no ezafe.
TEST(FiscalMonthNames, AreTheAfghanFormsInDariAndPashto) {
  struct Case {
    AppLanguage language;
    const char* january;
    const char* april;
  } cases[] = {{AppLanguage::dari, "جنوری", "اپریل"},
               {AppLanguage::pashto, "جنوري", "اپرېل"},
               {AppLanguage::english, "January", "April"}};
  for (const Case& c : cases) {
    const QStringList names = gregorianMonthNames(c.language);
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names[0], QString::fromUtf8(c.january));
    EXPECT_EQ(names[3], QString::fromUtf8(c.april));
    for (const QString& name : names) {
      EXPECT_FALSE(name.contains(QChar(0x0654))) << name.toStdString();  // the ezafe's hamza
      EXPECT_FALSE(name.contains(QString::fromUtf8("ژانویه"))) << name.toStdString();
    }
  }
}

TEST_F(BusinessScreensTest, SignedOutCreateMakesADeviceBusinessAndOpensIt) {
  start(withOwner(), QSize(1000, 800), false);
  go("/businesses");
  tap("business.create");
  EXPECT_EQ(location(), "/businesses/new");
  ASSERT_TRUE(waitUntil([&] { return exists("createBusiness.currency"); }));
  EXPECT_FALSE(exists("createBusiness.onDevice"));
  EXPECT_TRUE(exists("createBusiness.deviceNote"));
  EXPECT_FALSE(exists("createBusiness.offline"));
  EXPECT_TRUE(find<QPushButton>("createBusiness.submit")->isEnabled());
  auto* month = find<QComboBox>("createBusiness.month");
  ASSERT_EQ(month->count(), 12);
  EXPECT_EQ(month->itemText(0), "January");
  EXPECT_EQ(month->currentData().toInt(), 1);

  // Empty name and no currency: both required, nothing made.
  tap("createBusiness.submit");
  EXPECT_EQ(textOf("createBusiness.name.error"), "This field is required");
  EXPECT_EQ(textOf("createBusiness.currency.error"), "This field is required");

  typeText("createBusiness.name", "Herat Traders");
  pickInCombo(find<QComboBox>("createBusiness.currency"), "USD — US Dollar ($)");
  typeText("createBusiness.address", "Herat, Chawk");
  tap("createBusiness.submit");
  ASSERT_TRUE(waitUntil([&] { return location() == "/dashboard"; }));
  ASSERT_TRUE(settings().selectedBusinessId().has_value());
  EXPECT_EQ(server_.count("POST", "/api/v1/businesses"), 0u);
  // The address typed here is the invoice's until the person changes it there; no phone given.
  const InvoiceSettings invoice = runToCompletion(
      container().read(invoiceSettingsProvider(*settings().selectedBusinessId()).future()));
  EXPECT_EQ(invoice.address, std::optional<std::string>("Herat, Chawk"));
  EXPECT_EQ(invoice.phone, std::nullopt);
  go("/businesses");
  EXPECT_EQ(listed(), QStringList{"Herat Traders"});
  EXPECT_EQ(subtitleOf(*settings().selectedBusinessId()), "USD · this device only");
}

TEST_F(BusinessScreensTest, SignedInCreateMakesAServerBusinessAndOpensIt) {
  addSara();
  start(english());
  signIn("sara", "Secret-Pass-1");
  tap("business.create");
  ASSERT_TRUE(waitUntil([&] { return exists("createBusiness.currency"); }));
  EXPECT_FALSE(exists("createBusiness.onDevice"));  // device mode was never started here
  EXPECT_FALSE(exists("createBusiness.deviceNote"));
  typeText("createBusiness.name", "  Kabul Store ");
  pickInCombo(find<QComboBox>("createBusiness.currency"), "AFN — Afghani (؋)");
  pickInCombo(find<QComboBox>("createBusiness.month"), 2);
  typeText("createBusiness.phone", "0700 123 456");
  tap("createBusiness.submit");
  ASSERT_TRUE(waitUntil([&] { return location() == "/dashboard"; }));
  EXPECT_EQ(settings().selectedBusinessId(), std::optional<std::string>("server-1"));
  const Json body = server_.requests("POST", "/api/v1/businesses").back().json();
  EXPECT_EQ(body.at("name"), "Kabul Store");
  EXPECT_EQ(body.at("baseCurrencyCode"), "AFN");
  EXPECT_EQ(body.at("fiscalYearStartMonth"), 3);
  EXPECT_EQ(body.at("phone"), "0700 123 456");
  EXPECT_TRUE(body.at("address").is_null());
  go("/settings/invoices");
  ASSERT_TRUE(waitUntil([&] { return exists("invoiceSettings.phone"); }));
  EXPECT_EQ(find<QLineEdit>("invoiceSettings.phone")->text(), "0700 123 456");
  EXPECT_EQ(find<QLineEdit>("invoiceSettings.address")->text(), "");
}

TEST_F(BusinessScreensTest, WithoutACatalogueNoBusinessIsSentWithoutACurrency) {
  addSara();
  server_.reply("GET", "/api/v1/currencies", Reply::error(500, "boom"));
  start(english());
  signIn("sara", "Secret-Pass-1");
  go("/businesses/new");
  ASSERT_TRUE(waitUntil([&] { return exists("createBusiness.currency.failure"); }));
  EXPECT_EQ(textOf("createBusiness.currency.failure"),
            "An unexpected error occurred. Please try again.");
  EXPECT_FALSE(exists("createBusiness.currency"));
  typeText("createBusiness.name", "Kabul Store");
  tap("createBusiness.submit");
  EXPECT_EQ(textOf("createBusiness.currency.error"), "This field is required");
  EXPECT_EQ(server_.count("POST", "/api/v1/businesses"), 0u);

  // Retry loads the catalogue; then the business can be made.
  server_.on("GET", "/api/v1/currencies", [](const RecordedRequest&) {
    return Reply::json(Json::array(
        {Json{{"code", "EUR"}, {"name", "Euro"}, {"symbol", "€"}, {"decimalPlaces", 2}}}));
  });
  tap("createBusiness.currency.retry");
  ASSERT_TRUE(waitUntil([&] { return exists("createBusiness.currency"); }));
  EXPECT_FALSE(exists("createBusiness.currency.failure"));
  pickInCombo(find<QComboBox>("createBusiness.currency"), "EUR — Euro (€)");
  tap("createBusiness.submit");
  ASSERT_TRUE(waitUntil([&] { return location() == "/dashboard"; }));
  EXPECT_EQ(server_.requests("POST", "/api/v1/businesses").back().json().at("baseCurrencyCode"),
            "EUR");
}

TEST_F(BusinessScreensTest, OfflineAServerBusinessWaitsButTheDeviceSwitchMakesOneHere) {
  addSara();
  start(withOwner(), QSize(1000, 800), false);
  signIn("sara", "Secret-Pass-1");
  go("/businesses/new");
  ASSERT_TRUE(waitUntil([&] { return exists("createBusiness.offline"); }));
  ASSERT_TRUE(waitUntil([&] { return exists("createBusiness.currency"); }));
  EXPECT_EQ(textOf("createBusiness.offline"),
            "Creating a business requires an internet connection");
  EXPECT_FALSE(find<QPushButton>("createBusiness.submit")->isEnabled());
  ASSERT_TRUE(exists("createBusiness.onDevice"));
  tap("createBusiness.onDevice");
  EXPECT_FALSE(exists("createBusiness.offline"));
  EXPECT_TRUE(exists("createBusiness.deviceNote"));
  EXPECT_TRUE(find<QPushButton>("createBusiness.submit")->isEnabled());
  typeText("createBusiness.name", "Pocket Shop");
  pickInCombo(find<QComboBox>("createBusiness.currency"), "AFN — Afghani (؋)");
  tap("createBusiness.submit");
  ASSERT_TRUE(waitUntil([&] { return location() == "/dashboard"; }));
  EXPECT_EQ(server_.count("POST", "/api/v1/businesses"), 0u);
}

TEST_F(BusinessScreensTest, AServerRefusalKeepsTheTypedValues) {
  addSara();
  server_.reply("POST", "/api/v1/businesses", Reply::error(409, "business_exists"));
  start(english());
  signIn("sara", "Secret-Pass-1");
  go("/businesses/new");
  ASSERT_TRUE(waitUntil([&] { return exists("createBusiness.currency"); }));
  typeText("createBusiness.name", "Kabul Store");
  pickInCombo(find<QComboBox>("createBusiness.currency"), "AFN — Afghani (؋)");
  tap("createBusiness.submit");
  ASSERT_TRUE(waitUntil([&] { return exists("createBusiness.error"); }));
  EXPECT_FALSE(textOf("createBusiness.error").isEmpty());
  EXPECT_EQ(textOf("createBusiness.name"), "Kabul Store");
  EXPECT_EQ(location(), "/businesses/new");
  EXPECT_EQ(settings().selectedBusinessId(), std::nullopt);
}

TEST(BusinessTileText, TheAvatarTakesTheFirstGraphemeInUpperCase) {
  EXPECT_EQ(avatarLetter("zeta"), "Z");
  EXPECT_EQ(avatarLetter("  "), "?");
  EXPECT_EQ(avatarLetter(QString::fromUtf8("é shop")), QString::fromUtf8("É"));
  EXPECT_EQ(avatarLetter(QString::fromUtf8("کابل")), QString::fromUtf8("ک"));
}

}  // namespace
}  // namespace quenvar
