#include "core/secure_store.h"

#include <nlohmann/json.hpp>

#include "platform/channels.h"

namespace quenvar {

using Json = nlohmann::ordered_json;

QCoro::Task<std::optional<std::string>> PlatformSecureStore::read(std::string key) {
  const Json answer =
      channels_->invoke(channels::kSecureStorage, secure_storage::kRead, Json{{"key", key}});
  const auto value = answer.is_object() ? answer.find("value") : answer.end();
  if (!answer.is_object() || value == answer.end() || !(value->is_null() || value->is_string())) {
    throw ChannelException(secure_storage::kFailed,
                           "The secure storage gave an unreadable answer for " + key);
  }
  if (value->is_null()) co_return std::nullopt;
  co_return value->get<std::string>();
}

QCoro::Task<void> PlatformSecureStore::write(std::string key, std::string value) {
  channels_->invoke(channels::kSecureStorage, secure_storage::kWrite,
                    Json{{"key", key}, {"value", value}});
  co_return;
}

QCoro::Task<void> PlatformSecureStore::remove(std::string key) {
  channels_->invoke(channels::kSecureStorage, secure_storage::kDelete, Json{{"key", key}});
  co_return;
}

}  // namespace quenvar
