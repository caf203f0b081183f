/*
 * Supplies the installation id from memory, from the secure store, or by making a new one. A first
 * call goes through the single flight to remember, which awaits loadOrCreate and then fills the
 * cache; later calls return the cached copy.
 */
#include "core/device_identity.h"

#include <stdexcept>

#include "core/secure_store.h"
#include "platform/uuid.h"

namespace quenvar {

DeviceIdentity::DeviceIdentity(std::shared_ptr<SecureStore> store)
    : store_(std::move(store)), installationId_(std::make_shared<std::optional<std::string>>()) {
  if (!store_) throw std::invalid_argument("DeviceIdentity needs a secure store");
}

QCoro::Task<std::string> DeviceIdentity::installationId() {
  // A copy: QCoro's co_return of a non-const lvalue moves from it.
  if (*installationId_) {
    std::string known = **installationId_;
    co_return known;
  }
  // The lambda captures these shared pointers rather than this, so the running load owns all that
  // it uses.
  auto cache = installationId_;
  auto store = store_;
  auto loading = loading_.run([cache, store] { return remember(cache, store); });
  co_return co_await std::move(loading);
}

// The cache is filled only after the load succeeds; an exception leaves it empty and a later call
// tries again.
QCoro::Task<std::string> DeviceIdentity::remember(std::shared_ptr<std::optional<std::string>> cache,
                                                  std::shared_ptr<SecureStore> store) {
  auto loading = loadOrCreate(store);
  std::string id = co_await std::move(loading);
  *cache = id;
  co_return id;
}

QCoro::Task<std::string> DeviceIdentity::loadOrCreate(std::shared_ptr<SecureStore> store) {
  auto reading = store->read(kInstallationIdKey);
  std::optional<std::string> stored = co_await std::move(reading);
  if (stored) co_return *stored;
  std::string id = uuid::v4();
  // A new id is returned only once its write has finished, so a failed write raises instead of
  // handing out an id that was not stored.
  auto writing = store->write(kInstallationIdKey, id);
  co_await std::move(writing);
  co_return id;
}

std::string DeviceIdentity::deviceName() { return "Tolumbra " + platform(); }

std::string DeviceIdentity::platform() {
#ifdef _WIN32
  return "Windows";
#else
  return "Linux";
#endif
}

}  // namespace quenvar
