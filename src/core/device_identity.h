// DeviceIdentity: names this installation to the server. The installation id is a random UUID
// (version 4) made on first use and kept in the secure store under "device.installation_id"; it
// then stays the same for as long as the store keeps it (sign-out does not touch it). The store is
// read once per DeviceIdentity; first calls that overlap share one read and agree on one id.
#pragma once

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

#include "core/single_flight.h"

namespace quenvar {

class SecureStore;

class DeviceIdentity {
 public:
  static constexpr const char* kInstallationIdKey = "device.installation_id";

  explicit DeviceIdentity(std::shared_ptr<SecureStore> store);

  QCoro::Task<std::string> installationId();

  // "Tolumbra Windows" on Windows, "Tolumbra Linux" here.
  static std::string deviceName();
  // The platform sent at sign-in: "Windows" or "Linux".
  static std::string platform();

 private:
  static QCoro::Task<std::string> loadOrCreate(std::shared_ptr<SecureStore> store);
  static QCoro::Task<std::string> remember(std::shared_ptr<std::optional<std::string>> cache,
                                           std::shared_ptr<SecureStore> store);

  std::shared_ptr<SecureStore> store_;
  std::shared_ptr<std::optional<std::string>> installationId_;
  SingleFlight<std::string> loading_;
};

}  // namespace quenvar
