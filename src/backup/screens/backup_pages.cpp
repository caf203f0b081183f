// The pages of the backup feature: "/settings/backup" and "/settings/kelvo-import", with the
// system's save dialog, file picker and sharing channel.
#include "backup/screens/backup_screen.h"
#include "backup/screens/kelvo_import_screen.h"
#include "services/shared_providers.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("BackupScreen"), [&](const PageRequest& request) -> QWidget* {
    return new BackupScreen(container, router,
                            BackupPlatform::system(container.read(channelRegistryProvider)),
                            request.parent);
  });
  router.registerPage(
      QStringLiteral("KelvoImportScreen"), [&](const PageRequest& request) -> QWidget* {
        return new KelvoImportScreen(
            container, router, BackupPlatform::system(container.read(channelRegistryProvider)),
            request.parent);
      });
});

}  // namespace
}  // namespace quenvar
