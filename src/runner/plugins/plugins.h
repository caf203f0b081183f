// The runner's native plug-ins, one registration function each, served on the channels named in
// platform/channels.h.
#pragma once

#include "platform/channels.h"

namespace quenvar::runner {

void registerAudioPlugin(ChannelRegistry& registry);
void registerConnectivityPlugin(ChannelRegistry& registry);
void registerSecureStoragePlugin(ChannelRegistry& registry);
void registerLocalAuthPlugin(ChannelRegistry& registry);
void registerPrintingPlugin(ChannelRegistry& registry);
void registerUrlLauncherPlugin(ChannelRegistry& registry);
void registerSharePlugin(ChannelRegistry& registry);

}  // namespace quenvar::runner
