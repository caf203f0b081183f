// The fixture of the tests of the shared providers: a container over a real database file, the
// in-memory secure storage and a built-in default server address.
#pragma once

#include "app/shared_providers.h"

#include "core/api_exception.h"
#include "core/device_identity.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "settings/settings_repository.h"
#include "support/in_memory_secure_storage.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::shared_providers_test {

using Json = nlohmann::ordered_json;

// The address make() builds in unless a test passes its own AppConfig.
inline constexpr const char* kDefaultServer = "https://default.example.com";

inline AppSettings::Change themeChange(ThemeMode mode) { return {.themeMode = mode}; }

// Each test gets its own database file, channel registry and storage, and starts without a
// container: make() has to run before change() or any read.
class SharedProvidersTest : public ::testing::Test {
 protected:
  // The storage is installed in the registry before any container exists, so the first provider
  // that asks for the channel finds it.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = std::make_shared<AppDatabase>(dir_.filePath("quenvar.sqlite").toStdString());
    channels_ = std::make_shared<ChannelRegistry>();
    storage_ = testing::InMemorySecureStorage::install(*channels_);
  }
  // The container goes while the database and the channels it was given are still held here.
  void TearDown() override { container_.reset(); }

  // Calling it again replaces the container, so a reference from an earlier call must not be used
  // any more. Overrides in `more` are appended after the four fixed ones.
  StateContainer& make(AppSettings initial = AppSettings(), std::vector<Override> more = {},
                       AppConfig config = AppConfig{std::string(kDefaultServer)}) {
    std::vector<Override> overrides = {
        databaseProvider.overrideWithValue(db_),
        initialSettingsProvider.overrideWithValue(std::move(initial)),
        channelRegistryProvider.overrideWithValue(channels_),
        configProvider.overrideWithValue(std::move(config)),
    };
    for (auto& o : more) overrides.push_back(std::move(o));
    container_ = std::make_unique<StateContainer>(std::move(overrides));
    return *container_;
  }
  // Applies the change to the current settings through the controller and returns when the update
  // is done.
  void change(const AppSettings::Change& c) {
    auto controller = container_->read(settingsProvider.notifier());
    runToCompletion(controller->update([c](const AppSettings& s) { return s.copyWith(c); }));
  }
  // Writes straight to the table, so no provider is told of the new row.
  void insertBusiness(std::string id, std::string name, std::string mode) {
    runToCompletion(db_->run([id, name, mode](Sql& sql) {
      LedgerBusinesses table;
      auto values = LedgerBusinessesCompanion::insert(id, name, "AFN", DateTime());
      values.mode = mode;
      table.insert(sql, values);
    }));
  }

  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<ChannelRegistry> channels_;
  std::shared_ptr<testing::InMemorySecureStorage> storage_;
  std::unique_ptr<StateContainer> container_;
};

}  // namespace quenvar::shared_providers_test
