// The pages of the reports tab, registered with the router (page_registry.h): the catalogue and
// the report viewer (a slug that names no report shows the profit and loss report).
#include "reports/screens/reports_screens.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

template <typename Map>
std::optional<std::string> valueOf(const Map& map, const std::string& key) {
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

const PageRegistration reportsPages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("ReportsScreen"), [&](const PageRequest& request) {
    return new ReportsScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("ReportViewerScreen"), [&](const PageRequest& request) {
    const std::optional<std::string> kind = valueOf(request.match.pathParameters, "kind");
    const ReportType type =
        kind ? reportTypeFromSlug(*kind).value_or(ReportType::profitAndLoss)
             : ReportType::profitAndLoss;
    return new ReportViewerScreen(container, router, type,
                                  valueOf(request.match.queryParameters, "party"), request.parent);
  });
});

}  // namespace
}  // namespace quenvar
