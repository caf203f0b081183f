// SettingsController: the notifier behind settingsProvider (services/shared_providers.h). Its state
// is the current AppSettings; it starts from initialSettingsProvider (the settings loaded at
// start-up or by a restore).
//
// update(change) publishes the changed value at once - everyone watching the settings follows
// before anything is stored - and then stores it through settingsRepositoryProvider. A failed
// save reaches the caller and leaves the new value published (memory and table differ until the
// next successful save). Updates called one after the other each apply to the state the one
// before left, and their saves run in call order, so the last save writes the last state.
//
//   auto settings = container.read(settingsProvider.notifier());
//   co_await settings->update([](const AppSettings& s) { return s.withThemeMode(ThemeMode::dark);
//   }); co_await settings->hideBusiness("b-1");   // also clears the selection when it is "b-1"
#pragma once

#include "platform/state_container.h"
#include "services/app_settings.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace quenvar {

class SettingsController : public Notifier<AppSettings> {
 public:
  using Change = std::function<AppSettings(const AppSettings&)>;

  AppSettings build() override;

  // Applies `change` to the current state, publishes the result and stores it.
  QCoro::Task<void> update(Change change);
  // Sets (or, with none, clears) the selected business.
  QCoro::Task<void> selectBusiness(std::optional<std::string> businessId);
  // Adds the id to the hidden set; hiding the selected business also clears the selection.
  QCoro::Task<void> hideBusiness(std::string businessId);
  // Takes the id out of the hidden set; the selection is not touched.
  QCoro::Task<void> showBusiness(std::string businessId);
};

}  // namespace quenvar
