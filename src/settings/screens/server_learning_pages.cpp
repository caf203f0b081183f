// The pages of the server and learning screens: "/server" and "/settings/learning".
#include "settings/screens/learning_screen.h"
#include "settings/screens/server_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

// Both factories capture the router and container by reference, and those references lead to the
// objects themselves, not to the parameters. A factory can therefore run after this function has
// returned, as long as both objects still live.
const PageRegistration serverAndLearningPages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("ServerScreen"), [&](const PageRequest& request) -> QWidget* {
    return new ServerScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("LearningScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new LearningScreen(container, router, request.parent);
                      });
});

}  // namespace
}  // namespace quenvar
