// The application started over a fresh database with one device-mode business ("Shop", AFN)
// selected and its owner named, for the ledger screen tests; parties are added through the real
// ledger interface.
#pragma once

#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "ledger/ledger_api.h"
#include "platform/channels.h"
#include "platform/state_container.h"
#include "support/screens/screen_harness.h"
#include "ui/navigation/router.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace quenvar::testing {

class LedgerScreenTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // `overrides` join the application's container (a clock, say).
  void start(AppLanguage language = AppLanguage::english, QSize size = {1100, 760},
             std::vector<Override> overrides = {});
  StateContainer& container() { return *root_->container(); }
  Router* router() const;
  std::shared_ptr<LedgerApi> ledger();
  // A party saved through the ledger interface.
  Party addParty(PartyKind kind, const std::string& name, const std::string& code,
                 std::optional<std::string> phone = std::nullopt,
                 std::optional<Decimal> opening = std::nullopt);
  // Goes to `location` and lets the page load.
  void go(const QString& location);
  // Renames a table of the book behind the application's back: its reads fail until it is back.
  void renameTable(const char* from, const char* to);

  QTemporaryDir dir_;
  std::string businessId_;
  std::shared_ptr<ChannelRegistry> channels_;  // the application's; register plug-ins here
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> window_;
  AppRootView* view_ = nullptr;
};

}  // namespace quenvar::testing
