// The pages of the business screens: "/businesses", "/businesses/new" and "/businesses/hidden".
#include "businesses/screens/business_selection_screen.h"
#include "businesses/screens/create_business_screen.h"
#include "businesses/screens/hidden_businesses.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

// Ties page names to factories that build the business screens. The registration object is
// constructed at static initialisation and hands over a callback; when that runs, each factory is
// registered with the router. The inner lambdas capture the router and the container by reference,
// so both objects must live as long as a factory can be called.
const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("BusinessSelectionScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new BusinessSelectionScreen(container, router, request.parent);
                      });
  router.registerPage(QStringLiteral("CreateBusinessScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new CreateBusinessScreen(container, router, request.parent);
                      });
  router.registerPage(QStringLiteral("HiddenBusinessesScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new HiddenBusinessesScreen(container, router, request.parent);
                      });
});

}  // namespace
}  // namespace quenvar
