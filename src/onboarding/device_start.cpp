/*
 * Two coroutines that work only through the callables and the ledger handed to them, so neither
 * needs a widget or a router of its own. Each step is awaited to its end before the next begins.
 */
#include "onboarding/device_start.h"

#include "platform/trim_text.h"

#include <stdexcept>
#include <utility>

namespace quenvar {

QCoro::Task<void> startDeviceMode(DeviceStartSteps steps) {
  // An unset callable counts as no stored name. Only the presence of a value is tested, so a
  // stored empty string would still skip the dialog.
  if (steps.currentOwnerName && steps.currentOwnerName()) {
    steps.go("/businesses");
    co_return;
  }
  auto asking = steps.askOwnerName();
  std::optional<std::string> typed = co_await std::move(asking);
  if (!typed) co_return;
  std::string ownerName = trimText(*typed);
  // The dialog refuses a blank name; a blank one that slips through stores nothing either.
  if (ownerName.empty()) co_return;
  auto saving = steps.saveOwnerName(std::move(ownerName));
  co_await std::move(saving);
  steps.go("/businesses");
}

QCoro::Task<std::string> createLocalBusiness(std::shared_ptr<DeviceLedger> ledger,
                                             std::string baseCurrencyCode, int fiscalYearStartMonth,
                                             std::string name, std::optional<std::string> language,
                                             std::function<QCoro::Task<void>()> whenCreated) {
  if (!ledger) throw std::logic_error("createLocalBusiness: no device ledger");
  std::string id;
  // Filled only by the handler below and thrown after it, ahead of whenCreated, so a refused
  // request refreshes nothing.
  std::optional<ApiException> refused;
  try {
    auto creating = ledger->createBusiness(std::move(baseCurrencyCode), fiscalYearStartMonth,
                                           std::move(language), std::move(name));
    id = co_await std::move(creating);
  } catch (const DeviceLedgerRefusal& e) {
    refused = e.toApiException();
  }
  if (refused) throw *refused;
  if (whenCreated) {
    auto refreshing = whenCreated();
    co_await std::move(refreshing);
  }
  co_return id;
}

}  // namespace quenvar
