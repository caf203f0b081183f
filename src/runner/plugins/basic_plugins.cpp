// Plug-ins whose Linux form is small: connectivity (a hint from QNetworkInformation), local
// authentication (fprintd over D-Bus, fprintd_biometrics.h; "not available" in a build without
// QtDBus) and URL launching. Audio, secure storage, printing and sharing have their own files.
#include <QDesktopServices>
#include <QNetworkInformation>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "runner/plugins/plugins.h"

#ifdef QUENVAR_HAVE_QTDBUS
#include "runner/plugins/fprintd_biometrics.h"
#endif

namespace quenvar::runner {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void unknownMethod(const std::string& method) {
  throw ChannelException("not_implemented", "Unknown method " + method);
}

}  // namespace

void registerConnectivityPlugin(ChannelRegistry& registry) {
  registry.registerChannel(channels::kConnectivity, [](const std::string& method, const Json&) {
    if (method != "check") unknownMethod(method);
    QNetworkInformation::loadDefaultBackend();
    auto* info = QNetworkInformation::instance();
    std::string status = "unknown";
    if (info) {
      switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
          status = "none";
          break;
        case QNetworkInformation::Reachability::Unknown:
          status = "unknown";
          break;
        default:
          status = "online";
      }
    }
    return Json{{"status", status}};
  });
}

void registerLocalAuthPlugin(ChannelRegistry& registry) {
#ifdef QUENVAR_HAVE_QTDBUS
  registry.registerChannel(channels::kLocalAuth, FprintdBiometrics({}).handler());
  return;
#endif
  registry.registerChannel(channels::kLocalAuth, [](const std::string& method, const Json&) {
    if (method == "isAvailable") return Json{{"available", false}};
    if (method == "authenticate") return Json{{"authenticated", false}};
    unknownMethod(method);
  });
}

void registerUrlLauncherPlugin(ChannelRegistry& registry) {
  registry.registerChannel(channels::kUrlLauncher, [](const std::string& method, const Json& args) {
    if (method != "launch") unknownMethod(method);
    QUrl url(QString::fromStdString(args.value("url", std::string())), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web links, mail and files leave the application.
    if (!url.isValid() ||
        (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "file")) {
      throw ChannelException("invalid_url", "Refused to open this address");
    }
    return Json{{"launched", QDesktopServices::openUrl(url)}};
  });
}

}  // namespace quenvar::runner
