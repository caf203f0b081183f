// The page of the settings feature: "/settings".
#include "settings/screens/settings_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("SettingsScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new SettingsScreen(container, router, request.parent);
                      });
});

}  // namespace
}  // namespace quenvar
