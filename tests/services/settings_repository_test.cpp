/*
 * Checks how settings travel between an AppSettings value and the key/value rows of
 * local_settings, first through the repository alone and then through the controller. The store
 * tests save or plant rows, then compare the raw table and the loaded value separately. The
 * reading rules are tested on plain maps with no database. The controller tests reuse the same
 * database fixture, put a state container on top, and check both what is published and what
 * reaches the table.
 */
#include "services/settings_repository.h"

#include "database/app_database.h"
#include "platform/async.h"
#include "services/settings_controller.h"
#include "services/shared_providers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::settings_repository_test {

using Rows = std::map<std::string, std::string>;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each one starts with its own
  // directory and database file. If the directory is invalid, the fatal assertion returns before a
  // path is formed from it, and the test body does not run.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = std::make_shared<AppDatabase>(dir_.filePath("quenvar.sqlite").toStdString());
  }

  // Reads the table with plain SQL rather than through the repository, so an error in writing
  // cannot be hidden by a matching error in reading.
  Rows rows() {
    return runToCompletion(db_->run([](Sql& sql) {
      Rows result;
      for (const auto& row : sql.select("SELECT key, value FROM local_settings"))
        result[row.text("key")] = row.text("value");
      return result;
    }));
  }
  // Replaces the whole table, and can plant keys that are not settings. The map is captured by
  // copy, so the work owns its rows.
  void setRows(const Rows& values) {
    runToCompletion(db_->run([values](Sql& sql) {
      sql.execute("DELETE FROM local_settings");
      for (const auto& [key, value] : values)
        sql.execute("INSERT INTO local_settings (key, value) VALUES (?, ?)", {key, value});
    }));
  }
  // Each call makes a fresh repository over the same database, so what comes back was read from
  // the table and not remembered from an earlier save.
  AppSettings load() { return runToCompletion(SettingsRepository(db_).load()); }
  void save(const AppSettings& settings) {
    runToCompletion(SettingsRepository(db_).save(settings));
  }

  // Declared before db_ and so destroyed after it: the fixture lets go of the database before the
  // directory is removed.
  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
};

TEST_F(SettingsStoreTest, EmptyTableLoadsTheDefaults) {
  // The defaults are also spelled out one by one, because comparing with AppSettings() alone would
  // still pass if a default changed.
  AppSettings loaded = load();
  EXPECT_EQ(loaded, AppSettings());
  EXPECT_EQ(loaded.language(), AppLanguage::dari);
  EXPECT_EQ(loaded.reportLanguage(), AppLanguage::dari);
  EXPECT_EQ(loaded.themeMode(), ThemeMode::light);
  EXPECT_EQ(loaded.selectedBusinessId(), std::nullopt);
  EXPECT_EQ(loaded.deviceOwnerName(), std::nullopt);
  EXPECT_EQ(loaded.serverUrl(), std::nullopt);
  EXPECT_EQ(loaded.calendar(), AppCalendar::shamsi);
  EXPECT_FALSE(loaded.latinDigits());
  EXPECT_EQ(loaded.textSize(), TextSize::normal);
  EXPECT_TRUE(loaded.hiddenBusinessIds().empty());
}

TEST_F(SettingsStoreTest, FullRoundTripWritesTheExactStoredForms) {
  // Each field set here differs from its default, so one that is lost in saving or loading shows
  // up. The three optional texts are given as functions, which lets a change tell "set to nothing"
  // from "leave as it is".
  AppSettings settings = AppSettings().copyWith({
      .language = AppLanguage::english,
      .reportLanguage = AppLanguage::pashto,
      .themeMode = ThemeMode::system,
      .selectedBusinessId = [] { return NullableText("b-2"); },
      .deviceOwnerName = [] { return NullableText(" Karim "); },
      .serverUrl = [] { return NullableText("https://books.example.com/"); },
      .calendar = AppCalendar::gregorian,
      .latinDigits = true,
      .textSize = TextSize::larger,
      .hiddenBusinessIds = std::vector<std::string>{"b-9", "b-1"},
  });
  // Two rows that belong to other features, planted first to prove that a save touches only the
  // settings' own keys.
  setRows({{"rate.last.b-1.USD", "70.5"}, {"invoice.footer", "Thanks"}});
  save(settings);
  // The spaces around the owner name survive, and the hidden ids keep their given order, b-9
  // before b-1, instead of being sorted.
  EXPECT_EQ(rows(), (Rows{{"ui.language", "en"},
                          {"report.language", "ps-AF"},
                          {"ui.theme", "system"},
                          {"business.selected", "b-2"},
                          {"device.ownerName", " Karim "},
                          {"server.url", "https://books.example.com/"},
                          {"ui.calendar", "gregorian"},
                          {"ui.latinDigits", "true"},
                          {"ui.textSize", "larger"},
                          {"businesses.hidden", "b-9,b-1"},
                          {"rate.last.b-1.USD", "70.5"},
                          {"invoice.footer", "Thanks"}}));
  EXPECT_EQ(load(), settings);

  // Back to the defaults: the three optional keys go, the feature keys stay.
  save(AppSettings());
  // Twelve rows become nine. An empty hidden list still writes a row with an empty text, while an
  // unset optional removes its row.
  EXPECT_EQ(rows(), (Rows{{"ui.language", "fa-AF"},
                          {"report.language", "fa-AF"},
                          {"ui.theme", "light"},
                          {"ui.calendar", "shamsi"},
                          {"ui.latinDigits", "false"},
                          {"ui.textSize", "normal"},
                          {"businesses.hidden", ""},
                          {"rate.last.b-1.USD", "70.5"},
                          {"invoice.footer", "Thanks"}}));
  EXPECT_EQ(load(), AppSettings());
}

TEST_F(SettingsStoreTest, EmptyServerAddressIsKeptAsARowMeaningNoServer) {
  // Empty and unset must stay distinct: an unset address falls back to the built-in default
  // server, an empty one does not.
  save(AppSettings().withServerUrl(""));
  EXPECT_EQ(rows().at("server.url"), "");
  EXPECT_EQ(load().serverUrl(), NullableText(""));
  save(AppSettings().withServerUrl(std::nullopt));
  EXPECT_EQ(rows().count("server.url"), 0u);
  EXPECT_EQ(load().serverUrl(), std::nullopt);
}

TEST(SettingsRowsTest, StoredTextsAreReadByTheirRules) {
  struct Case {
    Rows rows;
    AppLanguage language;
    AppLanguage report;
  };
  // Tags match exactly, case included: "ps" and "ps-AF" are read, while "en-US" and "PS-af" fall
  // back to Dari. A missing report language follows the interface language, but an unknown one
  // does not: "ps" with report "xx" gives Pashto and Dari.
  const std::vector<Case> languages = {
      {{{"ui.language", "ps-AF"}}, AppLanguage::pashto, AppLanguage::pashto},
      {{{"ui.language", "ps"}}, AppLanguage::pashto, AppLanguage::pashto},
      {{{"ui.language", "en"}}, AppLanguage::english, AppLanguage::english},
      {{{"ui.language", "en-US"}}, AppLanguage::dari, AppLanguage::dari},
      {{{"ui.language", "de"}}, AppLanguage::dari, AppLanguage::dari},
      {{{"ui.language", "PS-af"}}, AppLanguage::dari, AppLanguage::dari},
      {{{"ui.language", "en"}, {"report.language", "fa"}}, AppLanguage::english, AppLanguage::dari},
      {{{"report.language", "ps-AF"}}, AppLanguage::dari, AppLanguage::pashto},
      {{{"ui.language", "ps"}, {"report.language", "xx"}}, AppLanguage::pashto, AppLanguage::dari},
  };
  for (const auto& c : languages) {
    AppSettings s = SettingsRepository::fromRows(c.rows);
    // The failure message prints the first row in key order, so a case with both keys shows its
    // report text. Each case needs at least one row for this.
    EXPECT_EQ(s.language(), c.language) << c.rows.begin()->second;
    EXPECT_EQ(s.reportLanguage(), c.report) << c.rows.begin()->second;
  }

  // Here too an unknown or differently cased text gives the default instead of an error: "Dark" is
  // light, "huge" is normal, and neither "TRUE" nor "1" turns Latin digits on.
  EXPECT_EQ(SettingsRepository::fromRows({{"ui.theme", "dark"}}).themeMode(), ThemeMode::dark);
  EXPECT_EQ(SettingsRepository::fromRows({{"ui.theme", "system"}}).themeMode(), ThemeMode::system);
  EXPECT_EQ(SettingsRepository::fromRows({{"ui.theme", "Dark"}}).themeMode(), ThemeMode::light);
  EXPECT_EQ(SettingsRepository::fromRows({{"ui.calendar", "gregorian"}}).calendar(),
            AppCalendar::gregorian);
  EXPECT_EQ(SettingsRepository::fromRows({{"ui.calendar", "Gregorian"}}).calendar(),
            AppCalendar::shamsi);
  EXPECT_EQ(SettingsRepository::fromRows({{"ui.textSize", "large"}}).textSize(), TextSize::large);
  EXPECT_EQ(SettingsRepository::fromRows({{"ui.textSize", "huge"}}).textSize(), TextSize::normal);
  EXPECT_TRUE(SettingsRepository::fromRows({{"ui.latinDigits", "true"}}).latinDigits());
  EXPECT_FALSE(SettingsRepository::fromRows({{"ui.latinDigits", "TRUE"}}).latinDigits());
  EXPECT_FALSE(SettingsRepository::fromRows({{"ui.latinDigits", "1"}}).latinDigits());

  // Empty pieces go; nothing is trimmed; a repeat is kept once.
  EXPECT_EQ(SettingsRepository::fromRows({{"businesses.hidden", ",a,,b ,a,"}}).hiddenBusinessIds(),
            (std::vector<std::string>{"a", "b "}));
  EXPECT_TRUE(
      SettingsRepository::fromRows({{"businesses.hidden", ""}}).hiddenBusinessIds().empty());

  // The optional texts are kept exactly as stored.
  AppSettings kept = SettingsRepository::fromRows(
      {{"business.selected", ""}, {"device.ownerName", "  "}, {"server.url", "not a url"}});
  // Loading does not judge these texts. Whether a stored address is usable is decided later, by
  // the server address provider.
  EXPECT_EQ(kept.selectedBusinessId(), NullableText(""));
  EXPECT_EQ(kept.deviceOwnerName(), NullableText("  "));
  EXPECT_EQ(kept.serverUrl(), NullableText("not a url"));
}

TEST_F(SettingsStoreTest, FailedSaveLeavesTheTableAsItWas) {
  save(AppSettings().withServerUrl("https://a.example").withSelectedBusinessId("b-1"));
  const Rows before = rows();
  // The trigger refuses just the owner name's row. ABORT undoes only the failing statement, so the
  // other writes of the save disappear only if they share a transaction that is rolled back.
  runToCompletion(db_->run([](Sql& sql) {
    sql.execute(
        "CREATE TRIGGER refuse_owner BEFORE INSERT ON local_settings "
        "WHEN NEW.key = 'device.ownerName' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }));
  // Compared with the stored state, this changes the language, removes the selection and the
  // server address, and adds an owner name, so a partly applied save would be visible.
  AppSettings changed = AppSettings()
                            .withLanguage(AppLanguage::english)
                            .withSelectedBusinessId(std::nullopt)
                            .withDeviceOwnerName("Owner");
  EXPECT_THROW(save(changed), SqlError);
  EXPECT_EQ(rows(), before);
}

// ---- the controller ------------------------------------------------------------------------

class SettingsControllerTest : public SettingsStoreTest {
 protected:
  void SetUp() override {
    // The base must run first, since the container's override takes db_.
    SettingsStoreTest::SetUp();
    container_ = std::make_unique<StateContainer>(std::vector<Override>{
        databaseProvider.overrideWithValue(db_),
        initialSettingsProvider.overrideWithValue(AppSettings().withSelectedBusinessId("b-1"))});
    controller_ = container_->read(settingsProvider.notifier());
  }
  // The container goes while the controller, the database and the directory still exist.
  void TearDown() override { container_.reset(); }

  std::unique_ptr<StateContainer> container_;
  std::shared_ptr<SettingsController> controller_;
};

TEST_F(SettingsControllerTest, PublishesBeforeStoringAndStoresTheLastState) {
  EXPECT_EQ(container_->read(settingsProvider).selectedBusinessId(), NullableText("b-1"));
  std::vector<ThemeMode> seen;
  auto subscription = container_->listen(
      settingsProvider, [&seen](const AppSettings& s) { seen.push_back(s.themeMode()); });

  // The task is kept and not awaited yet, so the checks below see the state between publishing and
  // saving.
  QCoro::Task<void> first =
      controller_->update([](const AppSettings& s) { return s.withThemeMode(ThemeMode::dark); });
  // Published at once, before the save has had a chance to run.
  EXPECT_EQ(container_->read(settingsProvider).themeMode(), ThemeMode::dark);
  // A single entry shows that the listener ran within update() and was not called with the
  // starting value.
  EXPECT_EQ(seen, std::vector<ThemeMode>{ThemeMode::dark});
  // Starts while the first save is still pending. Whatever the order of the two saves, the table
  // must end with this state, not with "dark".
  QCoro::Task<void> second = controller_->update([](const AppSettings& s) {
    return s.withThemeMode(ThemeMode::system).withLatinDigits(true);
  });
  runToCompletion(std::move(first));
  runToCompletion(std::move(second));
  EXPECT_EQ(rows().at("ui.theme"), "system");
  EXPECT_EQ(load(), container_->read(settingsProvider));
}

TEST_F(SettingsControllerTest, HidingAndShowingBusinesses) {
  // Hiding a business that is not selected leaves the selection alone; hiding the selected one, as
  // next, clears it.
  runToCompletion(controller_->hideBusiness("b-2"));
  EXPECT_EQ(container_->read(settingsProvider).selectedBusinessId(), NullableText("b-1"));
  runToCompletion(controller_->hideBusiness("b-1"));
  AppSettings now = container_->read(settingsProvider);
  EXPECT_EQ(now.selectedBusinessId(), std::nullopt);
  EXPECT_EQ(now.hiddenBusinessIds(), (std::vector<std::string>{"b-2", "b-1"}));
  // The selection was cleared in the same save.
  EXPECT_EQ(rows().count("business.selected"), 0u);
  EXPECT_EQ(rows().at("businesses.hidden"), "b-2,b-1");

  // Showing a business again only takes it off the hidden list; the selection it lost does not
  // come back.
  runToCompletion(controller_->showBusiness("b-1"));
  now = container_->read(settingsProvider);
  EXPECT_EQ(now.selectedBusinessId(), std::nullopt);
  EXPECT_EQ(now.hiddenBusinessIds(), std::vector<std::string>{"b-2"});

  runToCompletion(controller_->selectBusiness("b-3"));
  EXPECT_EQ(rows().at("business.selected"), "b-3");
  runToCompletion(controller_->selectBusiness(std::nullopt));
  EXPECT_EQ(rows().count("business.selected"), 0u);
}

TEST_F(SettingsControllerTest, FailedSaveReachesTheCallerAndKeepsTheNewValue) {
  // Closing the database makes the save fail after the new value has been published.
  db_->close();
  EXPECT_THROW(runToCompletion(controller_->update(
                   [](const AppSettings& s) { return s.withLanguage(AppLanguage::english); })),
               DatabaseClosedError);
  // The published value is not rolled back, so after a failed save the container is ahead of the
  // table.
  EXPECT_EQ(container_->read(settingsProvider).language(), AppLanguage::english);
}

}  // namespace quenvar::settings_repository_test
