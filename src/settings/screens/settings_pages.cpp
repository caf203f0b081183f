// The page of the settings feature: "/settings".
#include "app/screens/page_registry.h"
#include "platform/screens/router.h"
#include "settings/screens/settings_screen.h"

namespace quenvar {
namespace {

const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("SettingsScreen"), [&](const PageRequest&) -> QWidget* {
    return new SettingsScreen(container, router);
  });
});

}  // namespace
}  // namespace quenvar
