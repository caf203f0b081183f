// The pages of the administration screens, registered with the router (see page_registry.h):
// members, roles and the role editor, devices, activity, currencies and exchange rates. Path
// parameters arrive decoded; screens that lead to them put ids into locations encoded
// (routeSegment).
#include "administration/screens/activity_screen.h"
#include "administration/screens/currencies_screen.h"
#include "administration/screens/devices_screen.h"
#include "administration/screens/exchange_rates_screen.h"
#include "administration/screens/members_screen.h"
#include "administration/screens/roles_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

const PageRegistration administrationPages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("MembersScreen"), [&](const PageRequest&) -> QWidget* {
    return new MembersScreen(container, router);
  });
  router.registerPage(QStringLiteral("RolesScreen"), [&](const PageRequest&) -> QWidget* {
    return new RolesScreen(container, router);
  });
  router.registerPage(
      QStringLiteral("RoleEditorScreen"), [&](const PageRequest& request) -> QWidget* {
        return new RoleEditorScreen(container, router, request.match.pathParameters.at("roleId"));
      });
  router.registerPage(QStringLiteral("DevicesScreen"), [&](const PageRequest&) -> QWidget* {
    return new DevicesScreen(container, router);
  });
  router.registerPage(QStringLiteral("ActivityScreen"), [&](const PageRequest&) -> QWidget* {
    return new ActivityScreen(container, router);
  });
  router.registerPage(QStringLiteral("CurrenciesScreen"), [&](const PageRequest&) -> QWidget* {
    return new CurrenciesScreen(container, router);
  });
  router.registerPage(
      QStringLiteral("ExchangeRatesScreen"), [&](const PageRequest& request) -> QWidget* {
        return new ExchangeRatesScreen(container, router, request.match.pathParameters.at("code"));
      });
});

}  // namespace
}  // namespace quenvar
