// MigrationUploader: moves one device-mode business (ledger_businesses mode "local") to the
// configured server with every record, identifier, number and date, asks the server to compare
// its totals with this device's, and only after the server confirms switches the business to
// mode "cloud". Nothing on the device is deleted at any step; a failed or interrupted move leaves
// the business in device mode and can simply run again.
//
// run(businessId, onProgress), requests strictly one after the other, all through the ApiClient
// (bearer token, "/api/v1" base):
//   1. (starting) the local totals; POST /migration/preview {"businessId", "totals"};
//      blocker "business_exists" -> ApiException("business_exists"), nothing sent;
//      blocker "migration_completed" -> straight to 5;
//   2. POST /migration/start with the start body; GET /migration/status?businessId=; a status
//      "Failed" is followed by one POST /migration/retry {"businessId"};
//   3. (uploading 0/total) the master records, kind by kind - rates, cashAccounts, categories,
//      parties, items - in slices of at most 200, each POST /migration/batch {"businessId",
//      "<kind>": slice}; then the transactions the same way; a progress report after each batch;
//   4. (verifying) POST /migration/verify {"businessId", "expected": the same totals};
//   5. "verified" exactly true -> switchToCloud, (completed), outcome completed; anything else ->
//      outcome failed with the lines "<item>: <expected> / <actual>" of "differences"; nothing
//      local changes.
// Every run rebuilds every body from the local tables and sends every record again: the server
// keeps a record it already holds under the same id, so a run after a dropped connection
// completes the move without doubling anything. Transport and server failures arrive as the
// client's ApiException; a failed local read as the database's error.
//
// Money is decimal text (minor units / 10,000, plain notation); rates are the stored rate text;
// "createdAt" is ISO-8601 UTC with milliseconds and "Z"; business dates are the stored text; a
// column without a value is JSON null with its key present.
//
// switchToCloud(businessId), one transaction: mode "cloud"; the business's pull cursor 0 (a new
// sync_metadata row, or the old row's cursor reset with its last sync time kept).
//
// MigrationRuns (migrationRunsProvider) keeps one move per business for the whole application:
// start() gives the running move when there is one, so a screen that is left and opened again
// joins it instead of starting a second. After a completed move it reloads the business lists,
// refreshes the ledger views and starts the first sync run, whether or not a screen still shows
// the move.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/api_client.h"
#include "database/app_database.h"
#include "platform/state_container.h"

#include <QCoroTask>
#include <QObject>
#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

enum class MigrationStage { starting, uploading, verifying, completed, failed };

struct MigrationProgress {
  MigrationStage stage = MigrationStage::starting;
  int done = 0;
  int total = 0;
  bool operator==(const MigrationProgress&) const = default;
};

struct MigrationOutcome {
  MigrationStage stage = MigrationStage::completed;  // completed or failed
  std::vector<std::string> differences;
};

class MigrationUploader {
 public:
  static constexpr int kBatchSize = 200;
  using Json = nlohmann::ordered_json;
  using ProgressCallback = std::function<void(const MigrationProgress&)>;

  MigrationUploader(std::shared_ptr<AppDatabase> db, ApiClient client, int batchSize = kBatchSize);

  QCoro::Task<MigrationOutcome> run(std::string businessId, ProgressCallback onProgress);
  QCoro::Task<void> switchToCloud(std::string businessId);

  QCoro::Task<Json> localTotals(std::string businessId);
  QCoro::Task<Json> startRequest(std::string businessId);
  // {"rates": [...], "cashAccounts": [...], "categories": [...], "parties": [...], "items": [...]}
  QCoro::Task<Json> masterRecords(std::string businessId);
  QCoro::Task<Json> transactionRecords(std::string businessId);

  // The same bodies on a connection the caller holds (the database worker's).
  static Json localTotals(Sql& sql, const std::string& businessId);
  static Json startRequest(Sql& sql, const std::string& businessId);
  static Json masterRecords(Sql& sql, const std::string& businessId);
  static Json transactionRecords(Sql& sql, const std::string& businessId);

 private:
  std::shared_ptr<AppDatabase> db_;
  ApiClient client_;
  int batchSize_;
};

// One move in progress or finished; its signal tells a screen to read it again.
class MigrationRun : public QObject {
  Q_OBJECT
 public:
  explicit MigrationRun(std::string businessId) : businessId_(std::move(businessId)) {}
  const std::string& businessId() const { return businessId_; }
  std::optional<MigrationProgress> progress() const { return progress_; }
  bool finished() const { return finished_; }
  // After the end: the outcome, or the failure (an ApiException or another error).
  const std::optional<MigrationOutcome>& outcome() const { return outcome_; }
  std::exception_ptr error() const { return error_; }

 Q_SIGNALS:
  void changed();

 private:
  friend class MigrationRuns;
  std::string businessId_;
  std::optional<MigrationProgress> progress_;
  bool finished_ = false;
  std::optional<MigrationOutcome> outcome_;
  std::exception_ptr error_;
};

class MigrationRuns : public Notifier<int> {
 public:
  int build() override { return 0; }  // the number of moves finished
  // The move of the business still running, or none.
  std::shared_ptr<MigrationRun> running(const std::string& businessId) const;
  // Joins the running move of the business or starts one with `uploader`.
  std::shared_ptr<MigrationRun> start(std::shared_ptr<MigrationUploader> uploader,
                                      std::string businessId);

 private:
  static QCoro::Task<void> drive(std::weak_ptr<MigrationRuns> self,
                                 std::shared_ptr<MigrationRun> run,
                                 std::shared_ptr<MigrationUploader> uploader);
  void afterCompletedMove(const std::string& businessId);
  std::map<std::string, std::shared_ptr<MigrationRun>> running_;
};

namespace migration_builders {
std::shared_ptr<MigrationUploader> migrationUploader(Ref& ref);
}  // namespace migration_builders

inline const Provider<std::shared_ptr<MigrationUploader>> migrationUploaderProvider{
    migration_builders::migrationUploader, "migrationUploader"};
inline const NotifierProvider<MigrationRuns> migrationRunsProvider{"migrationRuns"};

}  // namespace quenvar
