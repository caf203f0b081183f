// The Linux runner's plug-ins, registered on their channels in the order both runners keep.
#include <algorithm>
#include <array>

#include "runner/host_window.h"
#include "runner/plugins/plugins.h"
#include "runner/portable/native_plugin_order.h"

namespace quenvar::runner {

// Goes through kNativePlugins and looks up each channel in the local table, so the shared list
// alone decides the order and the order of the table's rows has no effect.
void registerNativePlugins(ChannelRegistry& registry) {
  struct Registration {
    std::string_view channel;
    void (*registerPlugin)(ChannelRegistry&);
  };
  // The size is taken from kNativePlugins, so a surplus row does not compile. Each channel in that
  // list needs its row here, because the loop calls through the search result directly.
  static constexpr std::array<Registration, kNativePlugins.size()> kRegistrations{{
      {channels::kAudio, registerAudioPlugin},
      {channels::kConnectivity, registerConnectivityPlugin},
      {channels::kSecureStorage, registerSecureStoragePlugin},
      {channels::kLocalAuth, registerLocalAuthPlugin},
      {channels::kPrinting, registerPrintingPlugin},
      {channels::kUrlLauncher, registerUrlLauncherPlugin},
      {channels::kShare, registerSharePlugin},
  }};
  for (const NativePlugin& plugin : kNativePlugins) {
    const auto found =
        std::find_if(kRegistrations.begin(), kRegistrations.end(),
                     [&](const Registration& r) { return r.channel == plugin.channel; });
    found->registerPlugin(registry);
  }
}

}  // namespace quenvar::runner
