// The providers of the home page's own figures and of its sync card.
//
//   daySummaryProvider({businessId, currency, date})  <- transactionsRevisionProvider,
//                                                       ledgerRepositoryProvider
//   customersWhoOweProvider(businessId)               <- the same two; one page of 500 outstanding
//                                                       customers, those who owe, ranked
//   localTrialBalanceProvider(businessId)             <- transactionsRevisionProvider,
//                                                       localPostingEngineProvider, databaseProvider
//   syncCardSourceProvider                            <- syncQueueRepositoryProvider,
//                                                       syncEngineProvider
// Each reads through the one ledger interface, so device businesses and server businesses load
// alike. Nothing is disposed for lack of watchers; a failure stays until the revision changes or
// the family is invalidated.
//
// SyncCardSource is what the sync card needs of the sync machinery: the watched queue counts, the
// time of the last successful sync, and one run. The default source reads the outgoing queue
// (SyncQueueRepository's watched queries) and runs SyncEngine::syncNow, refreshing the ledger views
// when the run moved something.
#pragma once

#include "dashboard/home_figures.h"
#include "platform/date_time.h"
#include "platform/state_container.h"

#include <QCoroTask>

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class QueryWatch;

struct DaySummaryKey {
  std::string businessId;
  std::string currency;
  std::chrono::year_month_day date;
  auto operator<=>(const DaySummaryKey&) const = default;
};

// How a sync run ended, as the card words it.
struct SyncRunOutcome {
  bool offline = false;
  std::optional<std::string> errorCode;
};

class SyncCardSource {
 public:
  virtual ~SyncCardSource() = default;
  // Each watch calls back at once and after every change; the handle stops it when destroyed.
  // Callbacks run on the UI thread; a failed read is not reported (the card keeps its defaults).
  virtual std::unique_ptr<QueryWatch> watchPending(std::string businessId,
                                                   std::function<void(std::int64_t)> onCount) = 0;
  virtual std::unique_ptr<QueryWatch> watchIssues(std::string businessId,
                                                  std::function<void(std::int64_t)> onCount) = 0;
  virtual std::unique_ptr<QueryWatch> watchLastSync(
      std::string businessId, std::function<void(std::optional<DateTime>)> onValue) = 0;
  // One run for the business.
  virtual QCoro::Task<SyncRunOutcome> runSync(std::string businessId) = 0;
};

namespace dashboard_builders {
QCoro::Task<std::shared_ptr<const DaySummary>> daySummary(Ref ref, DaySummaryKey key);
QCoro::Task<std::vector<Party>> customersWhoOwe(Ref ref, std::string businessId);
QCoro::Task<std::vector<TrialBalanceRow>> localTrialBalance(Ref ref, std::string businessId);
std::shared_ptr<SyncCardSource> syncCardSource(Ref& ref);
}  // namespace dashboard_builders

inline const FutureProviderFamily<std::shared_ptr<const DaySummary>, DaySummaryKey> daySummaryProvider{
    dashboard_builders::daySummary, "daySummary"};
inline const FutureProviderFamily<std::vector<Party>, std::string> customersWhoOweProvider{
    dashboard_builders::customersWhoOwe, "customersWhoOwe"};
inline const FutureProviderFamily<std::vector<TrialBalanceRow>, std::string>
    localTrialBalanceProvider{dashboard_builders::localTrialBalance, "localTrialBalance"};
inline const Provider<std::shared_ptr<SyncCardSource>> syncCardSourceProvider{
    dashboard_builders::syncCardSource, "syncCardSource"};

}  // namespace quenvar
