// The Windows runner's native plug-ins. `registerNativePlugins` asks the engine for each
// plug-in's registrar by its registration name and registers the plug-in with it, in the fixed
// order of runner/portable/native_plugin_order.h. Each plug-in serves its named channel with JSON
// calls, like the Linux runner's plug-ins.
#pragma once
#ifdef _WIN32

#include <nlohmann/json.hpp>

#include <string>

#include "runner/portable/engine_api.h"

namespace quenvar::runner {

using PluginJson = nlohmann::ordered_json;
// One channel's calls: the method and its arguments to the result; failures are thrown as
// ChannelException (platform/channels.h) with their stable code.
using PluginMethodHandler = PluginJson (*)(const std::string& method, const PluginJson& arguments);

void registerNativePlugins(const QuenvarEngineApi& api, QuenvarEngine* engine);

// The secure-storage plug-in's calls: the user's data-protection file (windows_secure_storage.cpp).
PluginJson secureStorageCall(const std::string& method, const PluginJson& arguments);

}  // namespace quenvar::runner

#endif  // _WIN32
