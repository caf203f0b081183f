// What the fixtures of the provider tests share: a container over a real database file, a
// channel registry with the in-memory secure storage, and the settings and server address the
// test gives. Each fixture adds its own overrides (a clock, a device ledger) on top.
#pragma once

#include "services/shared_providers.h"

#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "support/in_memory_secure_storage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quenvar::testing {

class ProvidersFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = std::make_shared<AppDatabase>(dir_.filePath("quenvar.sqlite").toStdString());
    channels_ = std::make_shared<ChannelRegistry>();
    storage_ = InMemorySecureStorage::install(*channels_);
  }
  void TearDown() override { container_.reset(); }

  // A new container over the fixture's database and channels, with `more` after the shared
  // overrides; it replaces the previous one.
  StateContainer& makeContainer(AppSettings initial, AppConfig config,
                                std::vector<Override> more = {}) {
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
  void change(const AppSettings::Change& c) {
    auto controller = container_->read(settingsProvider.notifier());
    runToCompletion(controller->update([c](const AppSettings& s) { return s.copyWith(c); }));
  }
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
  std::shared_ptr<InMemorySecureStorage> storage_;
  std::unique_ptr<StateContainer> container_;
};

}  // namespace quenvar::testing
