// The groups of queued-change states that the sync code and the screens name.
//
// SyncStatus itself (database/sync_status.h) is stored in sync_queue.status by member name.
// - outstanding: pendingUpload, uploading, failed - not yet accepted or refused; the counts count
//   these;
// - issue: conflict, rejected - waiting for the user on the sync issues screen;
// - unsent local change: outstanding or issue - the replica writer leaves the server's version of
//   such an entity alone.
// localOnly and synchronized belong to no group.
#pragma once

#include "database/sync_status.h"

#include <array>

namespace quenvar {

inline constexpr std::array<SyncStatus, 3> kOutstandingStatuses = {
    SyncStatus::pendingUpload, SyncStatus::uploading, SyncStatus::failed};
inline constexpr std::array<SyncStatus, 2> kIssueStatuses = {SyncStatus::conflict,
                                                             SyncStatus::rejected};
inline constexpr std::array<SyncStatus, 5> kUnsentLocalChangeStatuses = {
    SyncStatus::pendingUpload, SyncStatus::uploading, SyncStatus::failed, SyncStatus::conflict,
    SyncStatus::rejected};

constexpr bool isOutstanding(SyncStatus status) {
  return status == SyncStatus::pendingUpload || status == SyncStatus::uploading ||
         status == SyncStatus::failed;
}
constexpr bool isIssue(SyncStatus status) {
  return status == SyncStatus::conflict || status == SyncStatus::rejected;
}
constexpr bool isUnsentLocalChange(SyncStatus status) {
  return isOutstanding(status) || isIssue(status);
}

}  // namespace quenvar
