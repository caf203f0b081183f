#include "security/platform_biometric_unlock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

#include "platform/async.h"
#include "platform/channels.h"

namespace quenvar {

using Json = nlohmann::ordered_json;

namespace {

// The failures that mean only "not unlocked".
bool isPlatformRefusal(const std::string& code) {
  static constexpr std::array<std::string_view, 6> kCodes = {
      local_auth::kNotAvailable, local_auth::kLockedOut, local_auth::kNotEnrolled,
      local_auth::kAuthFailed,   "missing_plugin",       "not_implemented"};
  for (std::string_view known : kCodes) {
    if (known == code) return true;
  }
  return false;
}

// The thread of the checks: one for the program, so that two checks never use the reader at once.
// A child of the application object, which ends it (by then a waiting check was cancelled).
QThreadPool& worker() {
  static QPointer<QThreadPool> pool;
  if (pool.isNull()) {
    pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
    // The check may wait for a finger for a long while: keep the thread for the next one.
    pool->setExpiryTimeout(-1);
  }
  return *pool;
}

QCoro::Task<Json> call(std::shared_ptr<std::atomic<int>> pending,
                       std::shared_ptr<const ChannelRegistry> channels, std::string method,
                       Json args) {
  ++*pending;
  return runInBackground(worker(), [pending = std::move(pending), channels = std::move(channels),
                                    method = std::move(method), args = std::move(args)] {
    struct Done {
      std::atomic<int>& pending;
      ~Done() { --pending; }
    } done{*pending};
    return channels->invoke(channels::kLocalAuth, method, args);
  });
}

bool flag(const Json& answer, const char* name) {
  if (!answer.is_object()) return false;
  const auto it = answer.find(name);
  return it != answer.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

PlatformBiometricUnlock::PlatformBiometricUnlock(std::shared_ptr<const ChannelRegistry> channels)
    : channels_(std::move(channels)), pending_(std::make_shared<std::atomic<int>>(0)) {}

PlatformBiometricUnlock::~PlatformBiometricUnlock() {
  if (*pending_ == 0) return;
  // A check may be waiting for a finger: end it (it gives false) rather than wait for it.
  try {
    channels_->invoke(channels::kLocalAuth, local_auth::kCancel, Json::object());
  } catch (const std::exception&) {
    // A plug-in without "cancel": its check ends at its own time-out, on its own thread.
  }
}

QCoro::Task<bool> PlatformBiometricUnlock::authenticate(std::string reason) {
  Json args{{"reason", reason},
            {"biometricOnly", true},
            {"useErrorDialogs", false},
            {"stickyAuth", true},
            {"sensitiveTransaction", true}};
  auto calling = call(pending_, channels_, local_auth::kAuthenticate, std::move(args));
  Json answer;
  try {
    answer = co_await std::move(calling);
  } catch (const ChannelException& error) {
    if (isPlatformRefusal(error.code())) co_return false;
    throw;
  }
  co_return flag(answer, "authenticated");
}

QCoro::Task<bool> PlatformBiometricUnlock::isAvailable() {
  auto calling = call(pending_, channels_, local_auth::kIsAvailable, Json::object());
  try {
    const Json answer = co_await std::move(calling);
    co_return flag(answer, "available");
  } catch (const std::exception&) {
    co_return false;
  }
}

}  // namespace quenvar
