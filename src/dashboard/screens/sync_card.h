// SyncCard: the last card of the home page of a server business - online or not, the changes
// waiting in the outgoing queue, the last successful sync, the changes that need attention, and
// "Sync now".
//
// Reads, each for the card's business: connectivityProvider (online until it says otherwise) and
// the watches of syncCardSourceProvider (0 waiting, 0 issues, never synchronised until they
// answer). Shows the status row ("sync.status": cloud icon, "Synchronization status", "Online" or
// "Offline" · the waiting text · the last-sync text) with "Sync now" ("sync.now"), a spinner
// ("sync.busy") in its place while a run started here goes on, and, when issues are above zero,
// the issues row ("sync.issues") that pushes "/settings/sync-issues". A run's end shows, for 4
// seconds, the no-connection text, "Synchronized" or "Synchronization failed. It will be retried.";
// a run that throws clears busy and passes its error on without a message. The card starts at
// most one run at a time and writes nothing itself.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/date_time.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QFrame>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QToolButton;

namespace quenvar {

class BusySpinner;
class QueryWatch;
class Router;
class SyncCardSource;

class QUENVAR_APP_EXPORT SyncCard final : public QFrame {
  Q_OBJECT
 public:
  SyncCard(StateContainer& container, Router& router, std::string businessId,
           QWidget* parent = nullptr);
  ~SyncCard() override;

  QString subtitle() const;
  bool isBusy() const { return busy_; }
  // Starts a run (what "Sync now" does); nothing while one started here goes on.
  QCoro::Task<void> sync();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  StateContainer& container_;
  Router& router_;
  std::string businessId_;
  std::shared_ptr<SyncCardSource> source_;
  bool online_ = true;
  std::int64_t pending_ = 0;
  std::int64_t issues_ = 0;
  std::optional<DateTime> lastSync_;
  bool busy_ = false;
  QLabel* icon_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QToolButton* syncNow_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  QWidget* issuesRow_ = nullptr;
  QLabel* issuesText_ = nullptr;
  std::unique_ptr<QueryWatch> pendingWatch_;
  std::unique_ptr<QueryWatch> issuesWatch_;
  std::unique_ptr<QueryWatch> lastSyncWatch_;
  Subscription connectivity_;
};

}  // namespace quenvar
