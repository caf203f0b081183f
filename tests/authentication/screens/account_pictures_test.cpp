// Pictures of the account and business pages for a person to look at: every page of these
// screens in Dari, Pashto and English, light and dark, 840 and 1280 wide, signed in to the
// loopback server. Runs only when QUENVAR_SHOTS_DIR names a folder to write the PNGs into.
#include "support/screens/account_app_test.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;

// The language is the test parameter, so each language is a test of its own with a newly built
// application.
class AccountPictures : public AccountAppTest,
                        public ::testing::WithParamInterface<AppLanguage> {};

TEST_P(AccountPictures, DrawsEveryPage) {
  const QString folder = qEnvironmentVariable("QUENVAR_SHOTS_DIR");
  // Skips before an account is added or the application started, so an ordinary test run spends no
  // time on drawing.
  if (folder.isEmpty()) GTEST_SKIP() << "QUENVAR_SHOTS_DIR is not set";
  QDir().mkpath(folder);
  const AppLanguage language = GetParam();
  accounts_.addAccount({.id = "user-1", .userName = "sara", .fullName = "Sara Ahmadi"},
                       "Secret-Pass-1");
  using Json = nlohmann::ordered_json;
  accounts_.setCatalogue(Json::array(
      {Json{{"code", "AFN"}, {"name", "Afghani"}, {"symbol", "؋"}, {"decimalPlaces", 2}},
       Json{{"code", "USD"}, {"name", "US Dollar"}, {"symbol", "$"}, {"decimalPlaces", 2}}}));
  profiles_.add(FakeAccountsServer::business("b-1", "Kabul Store", "AFN", "Owner",
                                             {"business.read", "business.manage"}),
                {.fiscalYearStartMonth = 1, .phone = "0700 123 456", .hasFinancialData = true});
  start(english().withLanguage(language).withDeviceOwnerName(std::string("Sara")));
  // A business kept on the device is made and then hidden, so that the page of hidden businesses
  // has something to show.
  const std::string local = createDeviceBusiness("دکان هرات");
  update([local](const AppSettings& s) { return s.withBusinessHidden(local); });
  // Writes four files for a page, two themes by two widths, with names such as
  // login-en-dark-840.png. Nine pages make 36 pictures for one language.
  auto draw = [&](const QString& name) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      app_.window->setTheme(brightness);
      for (const int width : {840, 1280}) {
        app_.window->window()->resize(width, 860);
        // Drawn once the page has read what it shows.
        waitUntil([] { return !exists("asyncView.progress"); }, 60s);
        const QString file = QStringLiteral("%1/%2-%3-%4-%5.png")
                                 .arg(folder, name,
                                      QString::fromLatin1(languageCode(language).data(), 2),
                                      brightness == Brightness::dark ? "dark" : "light")
                                 .arg(width);
        EXPECT_TRUE(savePng(app_.window->window(), file)) << file.toStdString();
      }
    }
  };
  // Both halves are needed: before the page is there, the loading sign is missing too, and that
  // alone would pass for a finished form.
  const auto currenciesRead = [] {
    return exists("createBusiness") && !exists("createBusiness.currency.loading");
  };
  go("/login");
  draw("login");
  go("/register");
  draw("register");
  go("/businesses/new");
  waitUntil(currenciesRead, 60s);
  draw("create-business-signed-out");
  // The pages drawn so far are those shown without a user. Signing in earlier would change what
  // they show, so the order of the steps matters.
  signIn("sara", "Secret-Pass-1");
  go("/businesses");
  waitUntil([&] { return exists("business.b-1"); }, 60s);
  draw("businesses");
  go("/businesses/hidden");
  draw("hidden-businesses");
  go("/businesses/new");
  waitUntil(currenciesRead, 60s);
  draw("create-business");
  // The settings pages need a selected business, and b-1 is the one whose profile was filled in
  // above.
  update([](const AppSettings& s) { return s.withSelectedBusinessId(std::string("b-1")); });
  go("/settings/password");
  draw("change-password");
  go("/settings/delete-account");
  draw("delete-account");
  go("/settings/business");
  waitUntil([&] { return exists("profile.name"); }, 60s);
  draw("business-profile");
}

INSTANTIATE_TEST_SUITE_P(Languages, AccountPictures,
                         ::testing::Values(AppLanguage::dari, AppLanguage::pashto,
                                           AppLanguage::english));

}  // namespace
}  // namespace quenvar
