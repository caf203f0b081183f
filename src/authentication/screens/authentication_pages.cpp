// The pages of the sign-in and account screens: "/login", "/register", the forced password
// change at "/change-password" and, in the settings branch, "/settings/password" and
// "/settings/delete-account".
#include "authentication/screens/change_password_screen.h"
#include "authentication/screens/delete_account_screen.h"
#include "authentication/screens/login_screen.h"
#include "authentication/screens/register_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

// Dynamic initialisation constructs this object, so the pages are handed over without a call from
// elsewhere in this source. The inner lambdas capture the two reference parameters by reference,
// which binds them to the router and container themselves; they stay usable after the outer lambda
// returns, for as long as those two objects live.
const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("LoginScreen"), [&](const PageRequest& request) -> QWidget* {
    return new LoginScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("RegisterScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new RegisterScreen(container, router, request.parent);
                      });
  router.registerPage(QStringLiteral("ChangePasswordScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        // One page name serves both the forced and the voluntary change, and the
                        // matched route decides which. A route that leaves the flag unset counts
                        // as false.
                        const bool forced = request.match.route->forced.value_or(false);
                        return new ChangePasswordScreen(container, router, forced, request.parent);
                      });
  router.registerPage(QStringLiteral("DeleteAccountScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new DeleteAccountScreen(container, router, request.parent);
                      });
});

}  // namespace
}  // namespace quenvar
