// The theme mode "system": the platform's colour scheme from a stand-in desktop portal on a
// private session bus (its answer at the start, its SettingChanged signal while the program runs,
// no portal at all), and the running application following it.
#include "ui/theme/platform_color_scheme.h"

#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "platform/async.h"
#include "services/settings_repository.h"
#include "support/private_bus.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace quenvar {
namespace {

using namespace quenvar::testing;

// org.freedesktop.portal.Settings as the desktop portal serves it: Read answers a variant that
// holds the value's variant.
class StandInPortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  uint scheme = 0;  // 0 no preference, 1 dark, 2 light
  bool hasSetting = true;
  bool silent = false;  // questions are held, not answered
  QDBusMessage held;    // the last question held

 public Q_SLOTS:
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    if (silent) {
      setDelayedReply(true);
      held = message();
      return {};
    }
    if (!hasSetting || nameSpace != QLatin1String("org.freedesktop.appearance") ||
        key != QLatin1String("color-scheme")) {
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), "no such setting");
      return {};
    }
    return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
  }

 Q_SIGNALS:
  void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

class PlatformColorSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateBus::available()) GTEST_SKIP() << PrivateBus::kMissing;
    bus_ = std::make_unique<PrivateBus>();
    address_ = bus_->address();
    ASSERT_FALSE(address_.isEmpty());
  }

  void TearDown() override {
    PlatformColorScheme::replaceInstance(nullptr);
    if (served_) {
      QDBusConnection bus(kPortalConnection);
      bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
      bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
      QDBusConnection::disconnectFromBus(kPortalConnection);
    }
    bus_.reset();
  }

  void servePortal() {
    QDBusConnection bus = QDBusConnection::connectToBus(address_, kPortalConnection);
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal_,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    served_ = true;
  }

  // The scheme asked on the private bus, once the portal has answered (or failed to).
  std::unique_ptr<PlatformColorScheme> askedScheme() {
    auto scheme = std::make_unique<PlatformColorScheme>(address_);
    EXPECT_TRUE(waitUntil([&] { return scheme->portalAsked(); }));
    return scheme;
  }

  const QString kPortalConnection = QStringLiteral("stand-in-portal");
  std::unique_ptr<PrivateBus> bus_;
  QString address_;
  StandInPortal portal_;
  bool served_ = false;
};

TEST_F(PlatformColorSchemeTest, FollowsThePortalAtTheStartAndWhileRunning) {
  servePortal();
  portal_.scheme = 1;
  EXPECT_EQ(askedScheme()->brightness(), Brightness::dark);
  portal_.scheme = 2;
  const std::unique_ptr<PlatformColorScheme> light = askedScheme();
  EXPECT_EQ(light->brightness(), Brightness::light);

  // The desktop switches to dark while the program runs, then back.
  QSignalSpy changed(light.get(), &PlatformColorScheme::changed);
  Q_EMIT portal_.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme"), QDBusVariant(uint(1)));
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_EQ(light->brightness(), Brightness::dark);
  changed.clear();
  // Other settings leave it alone.
  Q_EMIT portal_.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("accent-color"), QDBusVariant(uint(2)));
  Q_EMIT portal_.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme"), QDBusVariant(uint(2)));
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_EQ(changed.size(), 1);
  EXPECT_EQ(light->brightness(), Brightness::light);
}

TEST_F(PlatformColorSchemeTest, WithoutAPortalOrAPreferenceThePlatformPaletteDecides) {
  // What the platform's palette says, asked where no bus answers.
  const Brightness palette =
      PlatformColorScheme(QStringLiteral("unix:path=/nonexistent/bus")).brightness();
  struct Case {
    const char* name;
    bool serve;
    bool hasSetting;
    uint scheme;
  } cases[] = {{"no portal on the bus", false, true, 1},
               {"a portal without the setting", true, false, 1},
               {"no preference", true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.serve && !served_) servePortal();
    portal_.hasSetting = c.hasSetting;
    portal_.scheme = c.scheme;
    const std::unique_ptr<PlatformColorScheme> scheme = askedScheme();
    EXPECT_FALSE(scheme->portalBrightness().has_value());
    EXPECT_EQ(scheme->brightness(), palette);
  }
}

// A portal that does not answer the question: the platform's palette decides meanwhile, nothing
// waits for it, a change it announces is followed, and its answer when it comes at last (the value
// when it was asked) does not undo that newer change.
TEST_F(PlatformColorSchemeTest, APortalThatDoesNotAnswerLeavesThePaletteAndFollowsItsChanges) {
  const Brightness palette =
      PlatformColorScheme(QStringLiteral("unix:path=/nonexistent/bus")).brightness();
  const Brightness other = palette == Brightness::dark ? Brightness::light : Brightness::dark;
  const auto schemeOf = [](Brightness brightness) {
    return brightness == Brightness::dark ? uint(1) : uint(2);
  };
  servePortal();
  portal_.silent = true;
  auto scheme = std::make_unique<PlatformColorScheme>(address_);
  ASSERT_TRUE(waitUntil([&] { return portal_.held.type() == QDBusMessage::MethodCallMessage; }));
  EXPECT_FALSE(scheme->portalAsked());
  EXPECT_EQ(scheme->brightness(), palette);

  QSignalSpy changed(scheme.get(), &PlatformColorScheme::changed);
  Q_EMIT portal_.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme"), QDBusVariant(schemeOf(other)));
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_EQ(scheme->brightness(), other);

  // The answer to the first question, with the value from before the change.
  QDBusConnection(kPortalConnection)
      .send(portal_.held.createReply(
          QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(schemeOf(palette)))))));
  ASSERT_TRUE(waitUntil([&] { return scheme->portalAsked(); }));
  EXPECT_EQ(scheme->brightness(), other);
  EXPECT_EQ(changed.size(), 1);
}

TEST_F(PlatformColorSchemeTest, TheSystemThemeModeFollowsAChangeWhileRunning) {
  servePortal();
  portal_.scheme = 2;
  const std::unique_ptr<PlatformColorScheme> scheme = askedScheme();
  PlatformColorScheme::replaceInstance(scheme.get());
  QTemporaryDir dir;
  StartedApp app = startApp(dir.filePath("quenvar.sqlite").toStdString(),
                            AppSettings()
                                .withLanguage(AppLanguage::english)
                                .withServerUrl(std::string())
                                .withThemeMode(ThemeMode::system),
                            QSize(800, 600));
  QPointer<QWidget> page = app.view->app()->router()->currentPage();
  EXPECT_EQ(targetTheme()->brightness, Brightness::light);

  Q_EMIT portal_.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme"), QDBusVariant(uint(1)));
  ASSERT_TRUE(waitUntil([] { return targetTheme()->brightness == Brightness::dark; }));
  EXPECT_EQ(app.view->app()->router()->currentPage(), page.data());  // nothing rebuilt

  // A theme mode of its own: the platform no longer counts.
  runToCompletion(updateAppSettings(*app.root->container(), [](const AppSettings& s) {
    return s.withThemeMode(ThemeMode::light);
  }));
  pump();
  Q_EMIT portal_.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme"), QDBusVariant(uint(1)));
  Q_EMIT portal_.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme"), QDBusVariant(uint(2)));
  Q_EMIT portal_.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme"), QDBusVariant(uint(1)));
  ASSERT_TRUE(waitUntil([&] { return scheme->brightness() == Brightness::dark; }));
  EXPECT_EQ(targetTheme()->brightness, Brightness::light);
}

}  // namespace
}  // namespace quenvar

#include "system_theme_test.moc"
