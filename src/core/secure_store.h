// SecureStore: the application's small store of secrets and device facts, a key/value store of
// texts that the platform keeps protected (the signed-in session, the installation id, the app
// lock's records).
//
// PlatformSecureStore is the one real implementation: it sends each operation over the
// secure-storage message channel to the runner's plug-in (the Secret Service on Linux, the user's
// data-protection file on Windows). The channel's protocol, shared with every plug-in:
//   "read"   {"key": k}              -> {"value": text or null}
//   "write"  {"key": k, "value": v}  -> {}
//   "delete" {"key": k}              -> {}   (deleting a missing key is no error)
// A failure of the platform storage arrives as ChannelException and is raised unchanged; the
// plug-ins use the codes below. PlatformSecureStore never falls back to a file; the application
// uses it inside FallbackSecureStore (core/fallback_secure_store.h), which keeps the few records
// that hold no secret in a file of its own only where no keyring exists at all.
//
// The platform's calls may block (a keyring that asks to be unlocked), so PlatformSecureStore
// sends them from a worker thread of its own, one at a time in the order given, and resumes the
// caller on its thread: the window stays responsive meanwhile. The plug-in's handler therefore
// runs on that worker thread. Destroying the store waits for the calls already given.
#pragma once

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

class QThreadPool;

namespace quenvar {

class ChannelRegistry;

namespace secure_storage {
inline constexpr const char* kRead = "read";
inline constexpr const char* kWrite = "write";
inline constexpr const char* kDelete = "delete";
// No protected storage can be reached (no Secret Service on the session bus, no session bus).
inline constexpr const char* kUnavailable = "secure_storage_unavailable";
// The storage answered with an error (a locked keyring, a refused prompt, ...).
inline constexpr const char* kFailed = "secure_storage_failed";
// A call without the arguments above.
inline constexpr const char* kBadArguments = "invalid_arguments";
}  // namespace secure_storage

class SecureStore {
 public:
  virtual ~SecureStore() = default;
  // The stored text, or none when the key has no value.
  virtual QCoro::Task<std::optional<std::string>> read(std::string key) = 0;
  // Stores the value, replacing any earlier one.
  virtual QCoro::Task<void> write(std::string key, std::string value) = 0;
  // Removes the key; removing a key without a value is no error.
  virtual QCoro::Task<void> remove(std::string key) = 0;
};

class PlatformSecureStore : public SecureStore {
 public:
  // The registry must outlive the store.
  explicit PlatformSecureStore(const ChannelRegistry& channels);
  ~PlatformSecureStore() override;
  PlatformSecureStore(const PlatformSecureStore&) = delete;
  PlatformSecureStore& operator=(const PlatformSecureStore&) = delete;

  QCoro::Task<std::optional<std::string>> read(std::string key) override;
  QCoro::Task<void> write(std::string key, std::string value) override;
  QCoro::Task<void> remove(std::string key) override;

 private:
  const ChannelRegistry* channels_;
  std::unique_ptr<QThreadPool> worker_;  // one thread: the calls keep their order
};

}  // namespace quenvar
