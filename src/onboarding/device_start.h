// Device mode: the books live only in this device's database; no server, account or sign-in.
//
// - startDeviceMode: the device-mode start offered on the sign-in screen. With an owner name
//   already stored it opens "/businesses" at once; otherwise it asks for the owner's name (the
//   dialog is the screen's), stores it trimmed and opens "/businesses". Cancelling stores nothing
//   and leaves the user where they were. The navigation step is taken from the screen before the
//   dialog opens, so the final navigation does not depend on the screen still being open.
// - createLocalBusiness: the one routine through which a device-mode business is made (the
//   create-business screen and the import of backups of the other application call it). It hands
//   the request to the device ledger, turns the engine's refusal (DeviceLedgerRefusal) into an
//   ApiException with the same code and message, no status and no field errors, and then runs
//   `whenCreated` - the step that makes the business list read the device businesses again and
//   waits until the new list is ready - before it gives the new id. Any other failure passes
//   through unchanged; on any failure `whenCreated` does not run.
//
// The owner name lives in the settings (`deviceOwnerName`, key "device.ownerName"); setting it is
// what lets the device open its device-mode businesses without signing in. Nothing here clears it.
#pragma once

#include "onboarding/device_ledger.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quenvar {

struct DeviceStartSteps {
  // The owner name stored now, if any.
  std::function<std::optional<std::string>()> currentOwnerName;
  // Shows the owner-name dialog: the name typed, or none when it was cancelled or dismissed.
  std::function<QCoro::Task<std::optional<std::string>>()> askOwnerName;
  // Stores the owner name (SettingsController.update); completes when it is saved.
  std::function<QCoro::Task<void>(std::string)> saveOwnerName;
  // Goes to a location, replacing the current one.
  std::function<void(std::string)> go;
};

QCoro::Task<void> startDeviceMode(DeviceStartSteps steps);

// `language` is a locale name ("fa", "ps-AF", "en") that chooses the language of the seeded
// account and category names; none gives English.
QCoro::Task<std::string> createLocalBusiness(std::shared_ptr<DeviceLedger> ledger,
                                             std::string baseCurrencyCode, int fiscalYearStartMonth,
                                             std::string name, std::optional<std::string> language,
                                             std::function<QCoro::Task<void>()> whenCreated);

}  // namespace quenvar
