// The pages of the home tab, registered with the router (page_registry.h): the dashboard and the
// day report.
#include "dashboard/screens/dashboard_screen.h"
#include "dashboard/screens/day_report_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

const PageRegistration dashboardPages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("DashboardScreen"), [&](const PageRequest& request) {
    return new DashboardScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("DayReportScreen"), [&](const PageRequest& request) {
    return new DayReportScreen(container, router, request.parent);
  });
});

}  // namespace
}  // namespace quenvar
