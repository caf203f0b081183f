#include "runner/host_window.h"
#include "runner/plugins/plugins.h"

namespace quenvar::runner {

void registerNativePlugins(ChannelRegistry& registry) {
  registerAudioPlugin(registry);
  registerConnectivityPlugin(registry);
  registerSecureStoragePlugin(registry);
  registerLocalAuthPlugin(registry);
  registerPrintingPlugin(registry);
  registerUrlLauncherPlugin(registry);
  registerSharePlugin(registry);
}

}  // namespace quenvar::runner
