// The pages of the backup feature: "/settings/backup" and "/settings/kelvo-import", with the
// system's save dialog, file picker and sharing channel.
#include "app/screens/page_registry.h"
#include "app/shared_providers.h"
#include "backup/screens/backup_screen.h"
#include "backup/screens/kelvo_import_screen.h"
#include "platform/screens/router.h"

namespace quenvar {
namespace {

const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("BackupScreen"), [&](const PageRequest&) -> QWidget* {
    return new BackupScreen(container, router,
                            BackupPlatform::system(container.read(channelRegistryProvider)));
  });
  router.registerPage(QStringLiteral("KelvoImportScreen"), [&](const PageRequest&) -> QWidget* {
    return new KelvoImportScreen(container, router,
                                 BackupPlatform::system(container.read(channelRegistryProvider)));
  });
});

}  // namespace
}  // namespace quenvar
