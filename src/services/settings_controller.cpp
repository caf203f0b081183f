/*
 * Keeps the current settings and sends each change along one path: the business methods wrap their
 * edit in a function and pass it to update, which publishes the result before saving it.
 */
#include "services/settings_controller.h"

#include "services/settings_repository.h"
#include "services/shared_providers.h"

#include <memory>
#include <utility>

namespace quenvar {

AppSettings SettingsController::build() { return ref().watch(initialSettingsProvider); }

QCoro::Task<void> SettingsController::update(Change change) {
  auto self = shared_from_this();  // the controller outlives the save even if its container ends
  // A QCoro task runs at once up to its first suspension, so the new state is already published
  // when the caller gets the task back.
  AppSettings next = change(state());
  setState(next);
  std::shared_ptr<SettingsRepository> repository = ref().read(settingsRepositoryProvider);
  QCoro::Task<void> saving = repository->save(std::move(next));
  co_await saving;
}

QCoro::Task<void> SettingsController::selectBusiness(std::optional<std::string> businessId) {
  return update([id = std::move(businessId)](const AppSettings& settings) {
    return settings.withSelectedBusinessId(id);
  });
}

QCoro::Task<void> SettingsController::hideBusiness(std::string businessId) {
  return update([id = std::move(businessId)](const AppSettings& settings) {
    AppSettings next = settings.withBusinessHidden(id);
    // Both edits are published as one state, so watchers see no step in which the business just
    // hidden is still selected.
    if (next.selectedBusinessId() == id) next = next.withSelectedBusinessId(std::nullopt);
    return next;
  });
}

QCoro::Task<void> SettingsController::showBusiness(std::string businessId) {
  return update([id = std::move(businessId)](const AppSettings& settings) {
    return settings.withBusinessShown(id);
  });
}

}  // namespace quenvar
