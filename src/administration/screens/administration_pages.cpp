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
  router.registerPage(QStringLiteral("MembersScreen"), [&](const PageRequest& request) -> QWidget* {
    return new MembersScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("RolesScreen"), [&](const PageRequest& request) -> QWidget* {
    return new RolesScreen(container, router, request.parent);
  });
  router.registerPage(
      QStringLiteral("RoleEditorScreen"), [&](const PageRequest& request) -> QWidget* {
        return new RoleEditorScreen(container, router, request.match.pathParameters.at("roleId"),
                                    request.parent);
      });
  router.registerPage(QStringLiteral("DevicesScreen"), [&](const PageRequest& request) -> QWidget* {
    return new DevicesScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("ActivityScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new ActivityScreen(container, router, request.parent);
                      });
  router.registerPage(QStringLiteral("CurrenciesScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new CurrenciesScreen(container, router, request.parent);
                      });
  router.registerPage(
      QStringLiteral("ExchangeRatesScreen"), [&](const PageRequest& request) -> QWidget* {
        return new ExchangeRatesScreen(container, router, request.match.pathParameters.at("code"),
                                       request.parent);
      });
});

}  // namespace
}  // namespace quenvar
