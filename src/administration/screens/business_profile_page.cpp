// The page of the business profile, "/settings/business".
#include "administration/screens/business_profile_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

const PageRegistration pages([](Router& router, StateContainer& container) {
  // The reference captures bind to the router and container themselves, not to the outer call's
  // parameters, so both objects must outlive each use of this factory.
  router.registerPage(QStringLiteral("BusinessProfileScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new BusinessProfileScreen(container, router, request.parent);
                      });
});

}  // namespace
}  // namespace quenvar
