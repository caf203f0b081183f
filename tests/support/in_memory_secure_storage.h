// InMemorySecureStorage: a secure-storage plug-in for tests. It serves the secure-storage channel
// protocol (see core/secure_store.h) from a map in memory, counts the calls, and can be told to
// fail every call with a ChannelException of a chosen code, as a platform store without a
// Secret Service would.
//
//   ChannelRegistry channels;
//   auto storage = InMemorySecureStorage::install(channels);
//   PlatformSecureStore store(channels);
//   storage->values["auth.session"] = "...";    // preset, or inspect after the code ran
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quenvar {
class ChannelRegistry;
}

namespace quenvar::testing {

class InMemorySecureStorage {
 public:
  // Registers a new storage on the secure-storage channel of `channels` and returns it; the
  // registry's handler keeps it alive.
  static std::shared_ptr<InMemorySecureStorage> install(ChannelRegistry& channels);

  std::map<std::string, std::string> values;
  int reads = 0;
  int writes = 0;
  int deletes = 0;
  // When set, every call fails with this ChannelException code.
  std::optional<std::string> failWith;
};

}  // namespace quenvar::testing
