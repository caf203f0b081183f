/*
 * Checks the translated texts of the app in English, Dari and Pashto. A locale tag or language
 * goes in at lookupAppLocalizations, and the object that comes back is handed to the functions
 * that build labels, currency signs and role summaries. Three short accessors fetch the objects
 * afresh for each use, which works because the lookup keeps giving the same object for a language.
 * Inputs without a translation belong to the contract too: a foreign locale throws, while an
 * unlisted permission or role name comes back as it was.
 */
#include "localization/app_localizations.h"
#include "localization/permission_labels.h"
#include "localization/texts/currency_texts.h"
#include "localization/texts/localization_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {
namespace {

const AppLocalizations& en() { return lookupAppLocalizations("en"); }
const AppLocalizations& fa() { return lookupAppLocalizations("fa"); }
const AppLocalizations& ps() { return lookupAppLocalizations("ps"); }

// The casts prove the dynamic type behind each reference, and the address comparisons further down
// prove identity: a tag with a region, after a hyphen or an underscore, and the enum value reach
// the same object, so no copy is made per call.
TEST(AppLocalizations, LookupGivesTheTypeOfEachLanguage) {
  EXPECT_NE(dynamic_cast<const AppLocalizationsEn*>(&en()), nullptr);
  EXPECT_NE(dynamic_cast<const AppLocalizationsFa*>(&fa()), nullptr);
  EXPECT_NE(dynamic_cast<const AppLocalizationsPs*>(&ps()), nullptr);
  EXPECT_EQ(en().localeName(), "en");
  EXPECT_EQ(fa().localeName(), "fa");
  EXPECT_EQ(ps().localeName(), "ps");
  // A region does not change the language; the settings' tags map to the same objects.
  EXPECT_EQ(&lookupAppLocalizations("fa-AF"), &fa());
  EXPECT_EQ(&lookupAppLocalizations("ps_AF"), &ps());
  EXPECT_EQ(&lookupAppLocalizations(AppLanguage::dari), &fa());
  EXPECT_EQ(&lookupAppLocalizations(AppLanguage::pashto), &ps());
  EXPECT_EQ(&lookupAppLocalizations(AppLanguage::english), &en());
}

TEST(AppLocalizations, RefusesOtherLocalesNamingThem) {
  // Tags are matched by their whole language part and by letter case: "fas" is not cut down to fa,
  // "EN" is not lowered to en, and the region in "prs-AF" does not help it.
  for (const char* locale : {"de", "ar", "", "EN", "fas", "prs-AF"}) {
    EXPECT_FALSE(isSupportedLocale(locale)) << locale;
    try {
      lookupAppLocalizations(locale);
      ADD_FAILURE() << "accepted " << locale;
    } catch (const std::invalid_argument& e) {
      // The message has to quote the refused tag, so for the empty one two quote marks must stand
      // side by side in it.
      EXPECT_NE(std::string(e.what()).find("\"" + std::string(locale) + "\""), std::string::npos)
          << e.what();
    }
  }
  EXPECT_TRUE(isSupportedLocale("fa-AF"));
}

TEST(AppLocalizations, TrPicksTheLanguageAndFillsPlaceholders) {
  // The order inside Text is English, Dari, Pashto. {name} occurs twice, so replacing only the
  // first match would show.
  constexpr Text greeting{"Hello {name}, {name}! {count} new", "سلام {name}، {name}! {count} نو",
                          "سلام {name}، {name}! {count} نوي"};
  EXPECT_EQ(tr(en(), greeting, {{"name", "Ali"}, {"count", "3"}}), "Hello Ali, Ali! 3 new");
  // The pairs come in the opposite order here, so values have to be found by name and not by
  // position.
  EXPECT_EQ(tr(fa(), greeting, {{"count", "۳"}, {"name", "علی"}}), "سلام علی، علی! ۳ نو");
  EXPECT_EQ(tr(ps(), greeting, {{"name", "علي"}, {"count", "۳"}}), "سلام علي، علي! ۳ نوي");
  // A placeholder without a value, braces that are no placeholder and a value that looks like a
  // placeholder all stay as written; values are not substituted again.
  constexpr Text odd{"{a} {b} {} {not closed {x y}", "-", "-"};
  // Only a has a value: {a} turns into the text {b}, and the template's own {b} stays for want of
  // one, which gives {b} {b} at the start.
  EXPECT_EQ(tr(en(), odd, {{"a", "{b}"}}), "{b} {b} {} {not closed {x y}");
  EXPECT_EQ(tr(en(), texts::common::cancel), "Cancel");
  EXPECT_EQ(tr(fa(), texts::common::cancel), "لغو");
  EXPECT_EQ(tr(ps(), texts::common::cancel), "لغوه کول");
}

// The afghani's sign stands in Dari and Pashto whatever a catalogue stored; other currencies and
// English keep the stored symbol.
TEST(CurrencyTexts, TheAfghaniShowsItsSignInDariAndPashto) {
  // The code is compared as a whole: Af and AFN as stored symbols both become U+060B for it,
  // whereas AFNX, which merely begins with AFN, keeps its X.
  struct Case {
    AppLanguage language;
    const char* code;
    const char* stored;
    const char* shown;
  } cases[] = {
      {AppLanguage::dari, "AFN", "Af", "\u060B"}, {AppLanguage::pashto, "AFN", "AFN", "\u060B"},
      {AppLanguage::english, "AFN", "Af", "Af"},  {AppLanguage::dari, "USD", "$", "$"},
      {AppLanguage::pashto, "AFNX", "X", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.stored);
    EXPECT_EQ(texts::currencies::shownSymbol(lookupAppLocalizations(c.language), c.code, c.stored),
              c.shown);
  }
}

TEST(PermissionLabels, LabelsKnownCodesAndReturnsOthersUnchanged) {
  EXPECT_EQ(permissionLabel(en(), "business.read"), "View business profile");
  EXPECT_EQ(permissionLabel(en(), "currencies.manage"), "Manage currencies and exchange rates");
  EXPECT_EQ(permissionLabel(en(), "backups.manage"), "Create and restore backups");
  EXPECT_EQ(permissionLabel(fa(), "customers.read"), "مشاهده مشتریان");
  EXPECT_EQ(permissionLabel(ps(), "customers.read"), "د پېرودونکو کتل");
  for (const auto* l10n : {&en(), &fa(), &ps()}) {
    EXPECT_EQ(permissionLabel(*l10n, "inventory.count"), "inventory.count");
    EXPECT_EQ(permissionLabel(*l10n, "Business.Read"), "Business.Read");
    EXPECT_EQ(permissionLabel(*l10n, ""), "");
  }
}

TEST(PermissionLabels, RoleLabelsCompareNamesExactly) {
  struct Row {
    const char* name;
    const char* en;
    const char* fa;
    const char* ps;
  };
  // The first five names have labels, the last three come back unchanged in all three languages.
  // Invisible characters count as well: the Dari label for Cashier holds a zero-width non-joiner
  // (U+200C), the Pashto one does not.
  const Row rows[] = {
      {"Owner", "Owner", "مالک", "مالک"},
      {"Admin", "Admin", "مدیر", "مدیر"},
      {"Accountant", "Accountant", "محاسب", "محاسب"},
      {"Cashier", "Cashier", "صندوق\u200cدار", "صندوقدار"},
      {"Viewer", "Viewer", "بیننده", "کتونکی"},
      // Names of a business's own roles, and built-in names in another letter case.
      {"owner", "owner", "owner", "owner"},
      {"Driver", "Driver", "Driver", "Driver"},
      {"راننده", "راننده", "راننده", "راننده"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(roleLabel(en(), row.name), row.en) << row.name;
    EXPECT_EQ(roleLabel(fa(), row.name), row.fa) << row.name;
    EXPECT_EQ(roleLabel(ps(), row.name), row.ps) << row.name;
  }
}

const std::vector<std::string> kAllCodes = {
    "business.read",      "business.manage",   "users.manage",         "customers.read",
    "customers.write",    "suppliers.read",    "suppliers.write",      "transactions.read",
    "transactions.write", "transactions.post", "transactions.reverse", "payments.write",
    "accounts.manage",    "currencies.manage", "reports.view",         "audit.view",
    "backups.manage"};

// The two extremes drop one half of the summary each: with all seven capabilities there is no
// Cannot part, with none there is no Can part and the closing "Can only look." is added.
TEST(RoleSummary, AllCodesAndNoCodes) {
  EXPECT_EQ(roleSummary(en(), kAllCodes),
            "Can record sales and expenses, take and make payments, add and edit customers and "
            "suppliers, see reports and profit, reverse entries, manage users, change business "
            "settings.");
  EXPECT_EQ(roleSummary(en(), {}),
            "Cannot record sales and expenses, take and make payments, add and edit customers and "
            "suppliers, see reports and profit, reverse entries, manage users, change business "
            "settings. Can only look.");
  EXPECT_EQ(roleSummary(fa(), kAllCodes),
            "میتواند: ثبت فروش و مصارف، دریافت و پرداخت پول، افزودن و ویرایش مشتریان و "
            "فروشندگان، دیدن گزارش\u200cها و مفاد، برگشت ثبت\u200cها، مدیریت کاربران، "
            "تغییر تنظیمات کسب\u200cوکار.");
  EXPECT_EQ(roleSummary(ps(), {}),
            "نشي کولای: د پلور او لګښتونو ثبتول، د پیسو اخیستل او ورکول، د پېرودونکو او "
            "پلورونکو زیاتول او سمول، د راپورونو او ګټې لیدل، د ثبتونو بېرته ګرځول، د کارنانو "
            "مدیریت، د سوداګرۍ د تنظیماتو بدلول. یوازې کتلای شي.");
}

TEST(RoleSummary, CapabilitiesNeedTheirCodes) {
  struct Row {
    std::vector<std::string> codes;
    const char* expected;
  };
  // Capabilities are counted in the order of the sentence, 1 being sales and expenses and 7 the
  // business settings. In the second row transactions.post and transactions.write together open 1
  // and reports.view opens 4, so the Can part lists those two and the Cannot part the other five,
  // order kept. The order of the codes does not matter: post stands before write there.
  const Row rows[] = {
      // Capability 1 needs both codes.
      {{"transactions.write"},
       "Cannot record sales and expenses, take and make payments, add and edit customers and "
       "suppliers, see reports and profit, reverse entries, manage users, change business "
       "settings. Can only look."},
      {{"transactions.post", "transactions.write", "reports.view"},
       "Can record sales and expenses, see reports and profit. Cannot take and make payments, add "
       "and edit customers and suppliers, reverse entries, manage users, change business "
       "settings."},
      // Either party code allows capability 3; any of three codes allows capability 7.
      {{"suppliers.write", "accounts.manage", "users.manage"},
       "Can add and edit customers and suppliers, manage users, change business settings. Cannot "
       "record sales and expenses, take and make payments, see reports and profit, reverse "
       "entries."},
      // Read codes allow no capability; codes compare exactly.
      {{"customers.read", "audit.view", "Payments.Write"},
       "Cannot record sales and expenses, take and make payments, add and edit customers and "
       "suppliers, see reports and profit, reverse entries, manage users, change business "
       "settings. Can only look."},
  };
  for (const Row& row : rows) EXPECT_EQ(roleSummary(en(), row.codes), row.expected);
  // rfind with start 0 looks at the very beginning only, so this is a prefix test. The Dari word
  // for cannot contains the word for can after its first letter, so a plain find would match
  // either.
  EXPECT_EQ(roleSummary(fa(), std::vector<std::string>{"payments.write"}).rfind("میتواند: ", 0),
            0u);
  // The space in front shows that the Cannot part follows the Can part instead of opening the
  // summary.
  EXPECT_NE(roleSummary(fa(), std::vector<std::string>{"payments.write"}).find(" نمیتواند: "),
            std::string::npos);
  EXPECT_TRUE(roleSummary(fa(), {}).ends_with(". فقط میتواند ببیند."));
}

}  // namespace
}  // namespace quenvar
