#include "reports/reports_providers.h"

#include "services/shared_providers.h"

#include <utility>

namespace quenvar::reports_builders {

std::shared_ptr<ReportsRepository> reportsRepository(Ref& ref) {
  return std::make_shared<ReportsRepository>(ref.watch(apiClientProvider));
}

// The repository is watched before the first suspension and kept alive by this frame.
QCoro::Task<DashboardData> dashboard(Ref ref, DashboardKey key) {
  std::shared_ptr<ReportsRepository> reports = ref.watch(reportsRepositoryProvider);
  QCoro::Task<DashboardData> pending = reports->dashboard(key.businessId, key.from, key.to);
  co_return co_await std::move(pending);
}

}  // namespace quenvar::reports_builders
