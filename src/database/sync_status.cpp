/*
 * Translates SyncStatus to its stored name and back through one array indexed by the enumerator's
 * value.
 */
#include "database/sync_status.h"

#include <array>

namespace quenvar {

namespace {
// Must keep the order of the enumerators, or stored names would read back as other states.
constexpr std::array<std::string_view, 7> kNames = {
    "localOnly", "pendingUpload", "uploading", "synchronized", "conflict", "failed", "rejected",
};
}  // namespace

// at() throws std::out_of_range for a value outside the enum.
std::string_view enumValueName(SyncStatus status) {
  return kNames.at(static_cast<std::size_t>(status));
}

bool enumValueFromName(std::string_view name, SyncStatus& out) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) {
      out = static_cast<SyncStatus>(i);
      return true;
    }
  }
  return false;
}

std::optional<SyncStatus> syncStatusFromName(std::string_view name) {
  SyncStatus status{};
  if (!enumValueFromName(name, status)) return std::nullopt;
  return status;
}

}  // namespace quenvar
