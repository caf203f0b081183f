// SyncStatus: the state of a queued change, stored in sync_queue.status by value name.
#pragma once

#include <optional>
#include <string_view>

namespace quenvar {

enum class SyncStatus {
  localOnly,
  pendingUpload,
  uploading,
  synchronized,
  conflict,
  failed,
  rejected,
};

// "pendingUpload" for SyncStatus::pendingUpload.
std::string_view enumValueName(SyncStatus status);
// False (and `out` untouched) when `name` is not one of the seven names.
bool enumValueFromName(std::string_view name, SyncStatus& out);
inline std::string_view enumTypeName(SyncStatus) { return "SyncStatus"; }

std::optional<SyncStatus> syncStatusFromName(std::string_view name);

}  // namespace quenvar
