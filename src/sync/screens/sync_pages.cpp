// The pages of server sync: "/settings/sync-issues" and "/settings/migration".
#include "sync/screens/migration_screen.h"
#include "sync/screens/sync_issues_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

// Registers the two sync pages with the router while this file's static objects are being built.
// Each factory gives the new screen the request's parent widget, and it captures the container and
// router by reference, so both must outlive the registration.
const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("SyncIssuesScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new SyncIssuesScreen(container, router, request.parent);
                      });
  router.registerPage(QStringLiteral("MigrationScreen"),
                      [&](const PageRequest& request) -> QWidget* {
                        return new MigrationScreen(container, router, request.parent);
                      });
});

}  // namespace
}  // namespace quenvar
