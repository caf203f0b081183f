#include "security/platform_biometric_unlock.h"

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

QCoro::Task<Json> call(QThreadPool& worker, std::shared_ptr<const ChannelRegistry> channels,
                       std::string method, Json args) {
  return runInBackground(worker, [channels = std::move(channels), method = std::move(method),
                                  args = std::move(args)] {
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
    : channels_(std::move(channels)), worker_(std::make_unique<QThreadPool>()) {
  worker_->setMaxThreadCount(1);
  // The check may wait for a finger for a long while: keep the thread for the next one.
  worker_->setExpiryTimeout(-1);
}

PlatformBiometricUnlock::~PlatformBiometricUnlock() { worker_->waitForDone(); }

QCoro::Task<bool> PlatformBiometricUnlock::authenticate(std::string reason) {
  Json args{{"reason", reason},
            {"biometricOnly", true},
            {"useErrorDialogs", false},
            {"stickyAuth", true},
            {"sensitiveTransaction", true}};
  auto calling = call(*worker_, channels_, local_auth::kAuthenticate, std::move(args));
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
  auto calling = call(*worker_, channels_, local_auth::kIsAvailable, Json::object());
  try {
    const Json answer = co_await std::move(calling);
    co_return flag(answer, "available");
  } catch (const std::exception&) {
    co_return false;
  }
}

}  // namespace quenvar
