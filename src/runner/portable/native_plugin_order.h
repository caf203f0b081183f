// The seven native plug-ins and the fixed order in which both runners register them. Each has
// the channel the application calls it on and the registration name under which the Windows
// runner asks the engine for its registrar.
// Keeps: the order audio, connectivity, secure storage, local authentication, printing, URL
// launching, sharing; one channel and one registration name per plug-in.
#pragma once

#include <array>
#include <string_view>

#include "platform/channels.h"

namespace quenvar::runner {

struct NativePlugin {
  std::string_view channel;
  std::string_view registrationName;
};

inline constexpr std::array<NativePlugin, 7> kNativePlugins{{
    {channels::kAudio, "QuenvarAudioPlugin"},
    {channels::kConnectivity, "QuenvarConnectivityPlugin"},
    {channels::kSecureStorage, "QuenvarSecureStoragePlugin"},
    {channels::kLocalAuth, "QuenvarLocalAuthPlugin"},
    {channels::kPrinting, "QuenvarPrintingPlugin"},
    {channels::kUrlLauncher, "QuenvarUrlLauncherPlugin"},
    {channels::kShare, "QuenvarSharePlugin"},
}};

}  // namespace quenvar::runner
