// The settings screen in the running application: rows by the user's rights, the account rows
// by the session and server, the preferences, and the sign-out dialog.
#include "settings/screens/settings_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "accounts/account_providers.h"
#include "app/screens/quenvar_app.h"
#include "settings/screens/settings_rows.h"
#include "support/screens/account_app_test.h"
#include "ui/theme/quenvar_theme.h"

#include <nlohmann/json.hpp>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

const QStringList kBusinessRows = {
    "settings.business", "settings.members",    "settings.roles",    "settings.currencies",
    "settings.cash",     "settings.categories", "settings.items",    "settings.invoices",
    "settings.activity", "settings.migration",  "settings.accounts", "settings.trialBalance",
    "settings.journal",  "settings.fiscalYears"};

class SettingsScreenTest : public AccountAppTest {
 protected:
  void openSettings() {
    go("/settings");
    ASSERT_EQ(location(), "/settings");
    ASSERT_TRUE(waitUntil([&] { return exists("settings.server"); }));
  }
  // The keys of kBusinessRows shown now.
  QStringList businessRows() {
    pump();
    QStringList shown;
    for (const QString& key : kBusinessRows) {
      if (!findAllByKey(key).isEmpty()) shown << key;
    }
    return shown;
  }
  void select(const std::string& id) {
    update([id](const AppSettings& s) { return s.withSelectedBusinessId(id); });
    ASSERT_TRUE(waitUntil([&] {
      const std::optional<BusinessSummary> selected = container().read(selectedBusinessProvider);
      return selected && selected->id == id;
    }));
    pump();
  }
  // A device owner with a device-mode business selected (the settings need a business).
  void startAsOwner(AppSettings stored) {
    start(stored.withDeviceOwnerName(std::string("Karim")));
    select(createDeviceBusiness("Corner Shop"));
  }
};

TEST_F(SettingsScreenTest, BusinessRowsFollowTheModeAndThePermissions) {
  using B = FakeAccountsServer;
  accounts_.addAccount({.id = "u-1", .userName = "sara", .fullName = "Sara Ahmadi"},
                       "Secret-Pass-1");
  accounts_.setBusinesses({
      B::business("b-read", "Reader", "AFN", "Viewer", {"business.read"}),
      B::business("b-admin", "Admin", "AFN", "Manager",
                  {"users.manage", "transactions.read", "audit.view", "reports.view"}),
      B::business("b-acct", "Accountant", "AFN", "Accountant",
                  {"reports.view", "transactions.write", "currencies.manage"}),
  });
  start(english());
  signIn("sara", "Secret-Pass-1");
  const std::string device = createDeviceBusiness("Corner Shop");
  runToCompletion(reloadAppBusinesses(container()));

  // No business selected (the router then leads elsewhere; the screen itself shows): neither
  // card, but the account, learning and about rows.
  {
    ScreenWindow window(AppLanguage::english);
    window.setContent(new SettingsScreen(container(), *router()));
    pump();
    EXPECT_TRUE(businessRows().isEmpty());
    EXPECT_FALSE(exists("settings.administrationCard"));
    EXPECT_FALSE(exists("settings.accountingCard"));
    for (const char* key : {"settings.hiddenBusinesses", "settings.learning", "settings.server",
                            "settings.backup", "settings.version", "settings.signOut"}) {
      EXPECT_TRUE(exists(key)) << key;
    }
  }
  select("b-read");
  openSettings();

  struct Case {
    std::string id;
    QStringList rows;
  };
  const Case cases[] = {
      // A server business without rights: its profile, currencies (server mode), invoices.
      {"b-read", {"settings.business", "settings.currencies", "settings.invoices"}},
      // Reports without journal writing: the accounting card without the voucher.
      {"b-admin",
       {"settings.business", "settings.members", "settings.roles", "settings.currencies",
        "settings.cash", "settings.categories", "settings.items", "settings.invoices",
        "settings.activity", "settings.accounts", "settings.trialBalance", "settings.fiscalYears"}},
      {"b-acct",
       {"settings.business", "settings.currencies", "settings.invoices", "settings.accounts",
        "settings.trialBalance", "settings.journal", "settings.fiscalYears"}},
      // Device mode: no profile, no accounting; the owner's rights; the move to a server.
      {device,
       {"settings.members", "settings.roles", "settings.currencies", "settings.cash",
        "settings.categories", "settings.items", "settings.invoices", "settings.activity",
        "settings.migration"}},
  };
  for (const Case& c : cases) {
    select(c.id);
    const QStringList shown = businessRows();
    // The device owner's permission list decides its rows; compare the rows that must differ.
    if (c.id == device) {
      for (const char* key : {"settings.business", "settings.accounts", "settings.trialBalance",
                              "settings.journal", "settings.fiscalYears"}) {
        EXPECT_FALSE(shown.contains(key)) << key;
      }
      for (const char* key : {"settings.currencies", "settings.invoices", "settings.migration"}) {
        EXPECT_TRUE(shown.contains(key)) << key;
      }
    } else {
      EXPECT_EQ(shown, c.rows) << c.id;
    }
  }

  // A row leads to its route.
  select("b-admin");
  tap("settings.trialBalance");
  pump();
  EXPECT_EQ(location(), "/settings/trial-balance");
}

TEST_F(SettingsScreenTest, AccountRowsFollowTheSessionAndTheServer) {
  accounts_.addAccount({.id = "u-1", .userName = "sara", .fullName = "Sara Ahmadi"},
                       "Secret-Pass-1");
  // Signed out with a server: the sign-in row goes to the sign-in page.
  startAsOwner(english());
  openSettings();
  EXPECT_EQ(textOf(find<SettingsRow>("settings.ownerProfile")->title()), "Karim");
  EXPECT_EQ(textOf(find<SettingsRow>("settings.signIn")->title()), "Sign in to the server");
  EXPECT_FALSE(exists("settings.signOut"));
  EXPECT_TRUE(textOf(find<SettingsRow>("settings.server")->subtitle())
                  .contains(QString::fromStdString(server_.url())));
  tap("settings.signIn");
  pump();
  EXPECT_EQ(location(), "/login");

  signIn("sara", "Secret-Pass-1");
  openSettings();
  for (const char* key : {"settings.user", "settings.password", "settings.devices",
                          "settings.deleteAccount", "settings.signOut"}) {
    EXPECT_TRUE(exists(key)) << key;
  }
  EXPECT_FALSE(exists("settings.signIn"));
  EXPECT_TRUE(textOf(find<SettingsRow>("settings.user")->title()).contains("Sara Ahmadi"));

  // Cancelling the sign-out keeps the user signed in; confirming signs out.
  tap("settings.signOut");
  pump();
  tap("confirmAction.cancel");
  pump();
  EXPECT_TRUE(signedIn());
  tap("settings.signOut");
  pump();
  EXPECT_EQ(textOf("confirmAction.message"), "Do you want to sign out of your account?");
  tap("settings.signOut.confirm");
  ASSERT_TRUE(waitUntil([&] { return !signedIn(); }));
}

TEST_F(SettingsScreenTest, NoServerAndThePreferences) {
  // A device without a server: the sign-in row offers to connect one; About says offline.
  startAsOwner(AppSettings().withLanguage(AppLanguage::english).withServerUrl(std::string()));
  openSettings();
  EXPECT_EQ(textOf(find<SettingsRow>("settings.signIn")->title()), "Connect to a server");
  EXPECT_EQ(textOf(find<SettingsRow>("settings.server")->subtitle()), "Offline only (no server)");
  tap("settings.signIn");
  pump();
  EXPECT_EQ(location(), "/server");
  go("/settings");

  // English hides the digits switch; Dari shows it with its stored value.
  EXPECT_FALSE(exists("settings.latinDigits"));
  tap(find<QRadioButton>("settings.language.dari"));
  ASSERT_TRUE(waitUntil([&] { return settings().language() == AppLanguage::dari; }));
  ASSERT_TRUE(waitUntil([&] { return exists("settings.latinDigits"); }));
  EXPECT_FALSE(find<QCheckBox>("settings.latinDigits")->isChecked());
  tap(find<QCheckBox>("settings.latinDigits"));
  ASSERT_TRUE(waitUntil([&] { return settings().latinDigits(); }));

  // The report language leaves the interface language alone.
  pickInCombo(find<QComboBox>("settings.reportLanguage"), 2);
  ASSERT_TRUE(waitUntil([&] { return settings().reportLanguage() == AppLanguage::english; }));
  EXPECT_EQ(settings().language(), AppLanguage::dari);

  // Segments: theme, calendar, text size.
  tap("settings.theme.dark");
  tap("settings.calendar.gregorian");
  tap("settings.textSize.larger");
  ASSERT_TRUE(waitUntil([&] { return settings().textSize() == TextSize::larger; }));
  EXPECT_EQ(settings().themeMode(), ThemeMode::dark);
  EXPECT_EQ(settings().calendar(), AppCalendar::gregorian);
  EXPECT_TRUE(find<QPushButton>("settings.calendar.gregorian")->isChecked());
}

// The colour of a button's icon: that of its most opaque pixel.
QColor inkOf(const QPushButton* button) {
  const QImage image = button->icon()
                           .pixmap(button->iconSize(), 1.0)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
  QColor ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (!ink.isValid() || c.alpha() > ink.alpha()) ink = c;
    }
  }
  return ink;
}

bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
         std::abs(a.blue() - b.blue()) <= 3;
}

// Chosen while the page is shown, the dark theme repaints the theme choices' pictures: the chosen
// one in the colour of its text on its fill, the others in the muted colour of the dark theme.
TEST_F(SettingsScreenTest, TheThemeChoicesPicturesFollowTheThemeChosen) {
  startAsOwner(AppSettings().withLanguage(AppLanguage::english).withThemeMode(ThemeMode::light));
  openSettings();
  const QuenvarTheme light = buildTheme(AppLanguage::english, Brightness::light);
  auto* lightButton = find<QPushButton>("settings.theme.light");
  auto* darkButton = find<QPushButton>("settings.theme.dark");
  ASSERT_TRUE(lightButton != nullptr && darkButton != nullptr);
  EXPECT_TRUE(near(inkOf(lightButton), light.scheme.onSecondaryContainer));
  EXPECT_TRUE(near(inkOf(darkButton), light.scheme.onSurfaceVariant));

  // The page is made again for the new setting while the colours still move from the light
  // theme's to the dark one's: its pictures follow them to the end.
  tap("settings.theme.dark");
  const QuenvarTheme dark = buildTheme(AppLanguage::english, Brightness::dark);
  const auto ink = [this](const char* key) {
    const auto* button = find<QPushButton>(key);
    return button != nullptr ? inkOf(button) : QColor();
  };
  ASSERT_TRUE(waitUntil([&] {
    const auto* button = find<QPushButton>("settings.theme.dark");
    return button != nullptr && near(themeOf(button).scheme.surface, dark.scheme.surface);
  }));
  pump();
  EXPECT_TRUE(near(ink("settings.theme.dark"), dark.scheme.onSecondaryContainer))
      << ink("settings.theme.dark").name().toStdString();
  EXPECT_TRUE(near(ink("settings.theme.light"), dark.scheme.onSurfaceVariant))
      << ink("settings.theme.light").name().toStdString();
  EXPECT_TRUE(near(ink("settings.theme.system"), dark.scheme.onSurfaceVariant));
}

}  // namespace
}  // namespace quenvar::testing
