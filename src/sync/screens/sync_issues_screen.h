// SyncIssuesScreen ("/settings/sync-issues"): the selected business's queued changes that the
// server did not take - conflicts and refusals - each with what it is about, why, and the ways to
// settle it.
//
// Shows: nothing at all without a selected business; for a device-mode business the page "Sync
// issues" with the one sentence that its book stays on this device and nothing is synchronized
// ("sync.issues.deviceBook"); otherwise the page "Sync issues" whose body
// follows syncIssuesProvider(business) - progress, the described error with Retry, "Everything is
// synchronized." (key "sync.issues.empty"), or the note and one card per row, newest first. A
// card (key "sync.issue.<row id>") reads "<Customers|Suppliers|Transactions> · <status>", then the
// reason (the code before the first ":" of last_error, described like any server error), then
// "Keep server version" (outlined, "sync.keep.<id>") and, on a conflict, "Send my version"
// ("sync.mine.<id>"). When the last sync of the business ended with an error, that error is shown
// above the list ("sync.issues.lastError"), so a run that failed on this device is not silent.
//
// Calls: SyncEngine::keepServerVersion then invalidateLedger; SyncEngine::sendMineAgain then a sync
// run that is not awaited - a new one after the run of the business already going, if any, since
// that run may have pushed before the change was queued again. Both act at once. A kept party is
// said why it stayed; a failed action (a row another action already settled) is shown as a message;
// nothing is changed then.
#pragma once

#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace quenvar {

class Router;

class QUENVAR_APP_EXPORT SyncIssuesScreen final : public QWidget {
  Q_OBJECT
 public:
  SyncIssuesScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  QCoro::Task<void> keep(std::string rowId);
  QCoro::Task<void> sendMine(std::string rowId);
  void showBusiness(const std::optional<std::string>& businessId);
  void showLastError();

  StateContainer& container_;
  Router& router_;
  std::string businessId_;
  QWidget* page_ = nullptr;
  QLabel* lastError_ = nullptr;
  Subscription selection_;
  Subscription reports_;
};

}  // namespace quenvar
