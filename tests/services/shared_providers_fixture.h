// The fixture of the tests of the shared providers: a container over a real database file, the
// in-memory secure storage and a built-in default server address.
#pragma once

#include "services/providers_fixture.h"
#include "services/shared_providers.h"

#include "core/api_exception.h"
#include "core/device_identity.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "services/settings_repository.h"
#include "support/in_memory_secure_storage.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QTest>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::shared_providers_test {

using Json = nlohmann::ordered_json;

inline constexpr const char* kDefaultServer = "https://default.example.com";

inline AppSettings::Change themeChange(ThemeMode mode) { return {.themeMode = mode}; }

class SharedProvidersTest : public testing::ProvidersFixture {
 protected:
  StateContainer& make(AppSettings initial = AppSettings(), std::vector<Override> more = {},
                       AppConfig config = AppConfig{std::string(kDefaultServer)}) {
    return makeContainer(std::move(initial), std::move(config), std::move(more));
  }
};

}  // namespace quenvar::shared_providers_test
