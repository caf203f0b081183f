#ifdef _WIN32
// The plug-in table and the small plug-ins: connectivity asks the system's network list, URL
// launching opens web links, mail and files only. Audio, printing, sharing, secure storage and
// local authentication have their own files.
#include "runner/windows/windows_plugins.h"

#include <netlistmgr.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <list>

#include "platform/channels.h"
#include "runner/portable/native_plugin_order.h"
#include "runner/windows/engine_library.h"

namespace quenvar::runner {
namespace {

[[noreturn]] void unknownMethod(const std::string& method) {
  throw ChannelException("not_implemented", "Unknown method " + method);
}

PluginJson secureStorage(const PluginHost&, const std::string& method,
                         const PluginJson& arguments) {
  return secureStorageCall(method, arguments);
}

}  // namespace

PluginJson connectivityCall(const PluginHost&, const std::string& method, const PluginJson&) {
  if (method != "check") unknownMethod(method);
  std::string status = "unknown";
  INetworkListManager* networks = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL,
                                 IID_INetworkListManager, reinterpret_cast<void**>(&networks)))) {
    NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
    if (SUCCEEDED(networks->GetConnectivity(&connectivity))) {
      if (connectivity & (NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET)) {
        status = "online";
      } else if (connectivity == NLM_CONNECTIVITY_DISCONNECTED) {
        status = "none";
      }
    }
    networks->Release();
  }
  return PluginJson{{"status", status}};
}

namespace {

// The scheme of an absolute URL in lower case; empty when the text has none.
std::string urlScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (char& c : scheme) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    c = static_cast<char>(std::tolower(u));
  }
  return scheme;
}

PluginJson urlLauncherCall(const PluginHost&, const std::string& method,
                           const PluginJson& arguments) {
  if (method != "launch") unknownMethod(method);
  const std::string url =
      arguments.is_object() && arguments.contains("url") && arguments["url"].is_string()
          ? arguments["url"].get<std::string>()
          : std::string();
  const std::string scheme = urlScheme(url);
  const bool controlCharacters = std::any_of(url.begin(), url.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  // Only web links, mail and files leave the application.
  if (controlCharacters ||
      (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "file")) {
    throw ChannelException("invalid_url", "Refused to open this address");
  }
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", toWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return PluginJson{{"launched", result > 32}};
}

struct Plugin {
  std::string_view channel;
  PluginMethodHandler call;
};

// The handlers by channel; registered in the order of kNativePlugins, not of this table.
const std::array<Plugin, 7> kPlugins{{
    {channels::kAudio, audioCall},
    {channels::kConnectivity, connectivityCall},
    {channels::kSecureStorage, secureStorage},
    {channels::kLocalAuth, localAuthCall},
    {channels::kPrinting, printCall},
    {channels::kUrlLauncher, urlLauncherCall},
    {channels::kShare, shareCall},
}};

// A plug-in served for one engine.
struct Served {
  const Plugin* plugin;
  PluginHost host;
};

void serve(void* data, const char* method, const char* argumentsJson, QuenvarChannelReply reply,
           void* replyContext) {
  const auto* served = static_cast<const Served*>(data);
  try {
    const PluginJson arguments = PluginJson::parse(argumentsJson ? argumentsJson : "null");
    const PluginJson result = served->plugin->call(served->host, method ? method : "", arguments);
    reply(replyContext, 1, nullptr, result.dump().c_str());
  } catch (const ChannelException& e) {
    reply(replyContext, 0, e.code().c_str(), e.what());
  } catch (const PluginJson::parse_error&) {
    reply(replyContext, 0, "invalid_arguments", "The arguments are not JSON");
  } catch (const std::exception& e) {
    reply(replyContext, 0, "plugin_error", e.what());
  }
}

// A plug-in's registration function: serves its channel on the registrar it is given. The
// handler's data lives as long as the process (the engine may not outlive it).
void registerPlugin(const QuenvarEngineApi& api, QuenvarRegistrar* registrar,
                    const Plugin& plugin) {
  static std::list<Served> served;
  served.push_back({&plugin, PluginHost{&api}});
  const std::string channel(plugin.channel);
  api.setChannelHandler(registrar, channel.c_str(), serve, &served.back());
}

}  // namespace

void registerNativePlugins(const QuenvarEngineApi& api, QuenvarEngine* engine) {
  for (const NativePlugin& native : kNativePlugins) {
    const auto plugin = std::find_if(kPlugins.begin(), kPlugins.end(),
                                     [&](const Plugin& p) { return p.channel == native.channel; });
    const std::string name(native.registrationName);
    if (QuenvarRegistrar* registrar = api.registrarForPlugin(engine, name.c_str())) {
      registerPlugin(api, registrar, *plugin);
    }
  }
}

}  // namespace quenvar::runner

#endif  // _WIN32
