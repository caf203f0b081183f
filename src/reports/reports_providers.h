// The providers of the server reports and the dashboard figures.
//
//   reportsRepositoryProvider  <- apiClientProvider (a new server address gives a new repository)
//   dashboardProvider(key)     <- reportsRepositoryProvider; the key carries the ledger revision,
//                                 so every ledger write makes a new key and a fresh fetch, while an
//                                 unchanged key is fetched once. Pull to refresh and Retry
//                                 invalidate the whole family.
// Nothing is disposed for lack of watchers; a failure stays until an invalidation.
#pragma once

#include "platform/state_container.h"
#include "reports/reports_repository.h"

#include <QCoroTask>

#include <chrono>
#include <compare>
#include <memory>
#include <string>

namespace quenvar {

struct DashboardKey {
  std::string businessId;
  std::chrono::year_month_day from;
  int revision = 0;
  std::chrono::year_month_day to;
  auto operator<=>(const DashboardKey&) const = default;
};

namespace reports_builders {
std::shared_ptr<ReportsRepository> reportsRepository(Ref& ref);
QCoro::Task<DashboardData> dashboard(Ref ref, DashboardKey key);
}  // namespace reports_builders

inline const Provider<std::shared_ptr<ReportsRepository>> reportsRepositoryProvider{
    reports_builders::reportsRepository, "reportsRepository"};

inline const FutureProviderFamily<DashboardData, DashboardKey> dashboardProvider{
    reports_builders::dashboard, "dashboard"};

}  // namespace quenvar
