/*
 * Turns read, write and remove into JSON calls on the secure-storage channel. The three coroutines
 * hand their call to a one-thread pool and wait for its answer. Only read inspects that answer;
 * for the other two, the absence of an exception is success.
 */
#include "core/secure_store.h"

#include <QThreadPool>
#include <nlohmann/json.hpp>

#include "platform/async.h"
#include "platform/channels.h"

namespace quenvar {

using Json = nlohmann::ordered_json;

namespace {

// One call of the channel on the store's worker; the caller resumes on its own thread.
QCoro::Task<Json> call(QThreadPool& worker, const ChannelRegistry* channels, std::string method,
                       Json args) {
  // The job runs on another thread, so it owns its method name and arguments; the registry is
  // reached by pointer only.
  return runInBackground(worker, [channels, method = std::move(method), args = std::move(args)] {
    return channels->invoke(channels::kSecureStorage, method, args);
  });
}

}  // namespace

PlatformSecureStore::PlatformSecureStore(const ChannelRegistry& channels)
    : channels_(&channels), worker_(std::make_unique<QThreadPool>()) {
  worker_->setMaxThreadCount(1);
}

// The wait has no time limit: a call blocked on an unlock prompt blocks the destructor too.
PlatformSecureStore::~PlatformSecureStore() { worker_->waitForDone(); }

QCoro::Task<std::optional<std::string>> PlatformSecureStore::read(std::string key) {
  auto calling = call(*worker_, channels_, secure_storage::kRead, Json{{"key", key}});
  const Json answer = co_await std::move(calling);
  const auto value = answer.is_object() ? answer.find("value") : answer.end();
  // Null and absent differ: {"value": null} means no entry, while {} or {"value": 5} is a broken
  // answer and throws.
  if (!answer.is_object() || value == answer.end() || !(value->is_null() || value->is_string())) {
    throw ChannelException(secure_storage::kFailed,
                           "The secure storage gave an unreadable answer for " + key);
  }
  if (value->is_null()) co_return std::nullopt;
  co_return value->get<std::string>();
}

QCoro::Task<void> PlatformSecureStore::write(std::string key, std::string value) {
  auto calling =
      call(*worker_, channels_, secure_storage::kWrite, Json{{"key", key}, {"value", value}});
  co_await std::move(calling);
}

QCoro::Task<void> PlatformSecureStore::remove(std::string key) {
  auto calling = call(*worker_, channels_, secure_storage::kDelete, Json{{"key", key}});
  co_await std::move(calling);
}

}  // namespace quenvar
