/*
 * Answers secure-storage calls from a map. The handler that install() registers captures the same
 * shared pointer it returns, so the test and the channel work on one set of values, counters and
 * failure code. A call checks failWith first, then the method name.
 */
#include "support/in_memory_secure_storage.h"

#include <nlohmann/json.hpp>

#include "core/secure_store.h"
#include "platform/channels.h"

namespace quenvar::testing {

namespace {

using Json = nlohmann::ordered_json;

std::string stringArg(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) {
    throw ChannelException(secure_storage::kBadArguments, std::string("missing text ") + name);
  }
  return it->get<std::string>();
}

}  // namespace

std::shared_ptr<InMemorySecureStorage> InMemorySecureStorage::install(ChannelRegistry& channels) {
  auto storage = std::make_shared<InMemorySecureStorage>();
  channels.registerChannel(
      channels::kSecureStorage, [storage](const std::string& method, const Json& args) -> Json {
        // Thrown before any counter moves, so these failures are not counted.
        if (storage->failWith) {
          throw ChannelException(*storage->failWith, "secure storage failed (test)");
        }
        if (method == secure_storage::kRead) {
          ++storage->reads;
          auto it = storage->values.find(stringArg(args, "key"));
          // An absent key answers with a null value, not an exception.
          return Json{{"value", it == storage->values.end() ? Json() : Json(it->second)}};
        }
        if (method == secure_storage::kWrite) {
          ++storage->writes;
          // Both arguments are checked before the map gains an entry, so a bad write changes
          // nothing but the counter.
          storage->values[stringArg(args, "key")] = stringArg(args, "value");
          return Json::object();
        }
        if (method == secure_storage::kDelete) {
          ++storage->deletes;
          storage->values.erase(stringArg(args, "key"));
          return Json::object();
        }
        throw ChannelException("not_implemented", "Unknown method " + method);
      });
  return storage;
}

}  // namespace quenvar::testing
