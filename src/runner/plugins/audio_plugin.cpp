/*
 * Serves the audio channel by turning an asset name into a checked absolute path and giving it to
 * the first installed command-line player. Registration settles the assets folder once and the
 * handler keeps it. Each call then goes from the method name to the path checks to the process
 * start, and a ChannelException carries the code of the step that refused.
 */
#include "runner/plugins/audio_plugin.h"

#include "runner/plugins/plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace quenvar::runner {

namespace {

using Json = nlohmann::ordered_json;

struct Player {
  const char* program;
  const char* quiet;  // the option that keeps the player from writing to the terminal, if any
};
// The order is the preference. Only a player that is not installed is passed over; one that is
// found but does not start ends the call with "play_failed".
constexpr std::array<Player, 2> kPlayers{{{"paplay", nullptr}, {"aplay", "-q"}}};

// The asset's file inside `assetsDir`, with every link resolved.
QString assetFile(const QString& assetsDir, const Json& args) {
  const auto found = args.find("asset");
  if (found == args.end() || !found->is_string()) {
    throw ChannelException("invalid_arguments", "playAsset needs an asset name");
  }
  const QString asset = QString::fromStdString(found->get<std::string>());
  const QString clean = QDir::cleanPath(asset);
  // The test for leading out uses the cleaned name: "a/../../x" becomes "../x" and is refused,
  // while "a/../b.wav" becomes "b.wav" and passes.
  if (asset.isEmpty() || QDir::isAbsolutePath(asset) || asset.contains(QLatin1Char('\\')) ||
      clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"))) {
    throw ChannelException("invalid_arguments", "Not an asset name");
  }
  // The canonical path is empty when the folder does not exist, which the next test reports as a
  // missing asset.
  const QString root = QFileInfo(assetsDir).canonicalFilePath();
  const QFileInfo file(QDir(root).filePath(clean));
  if (root.isEmpty() || !file.isFile()) {
    throw ChannelException("asset_not_found", "The sound is not among the assets");
  }
  const QString path = file.canonicalFilePath();
  // Links are resolved on both sides here, so a link inside the folder that points outside is
  // caught, which the test on the name cannot do. The added slash keeps a root of "/x/assets" from
  // accepting "/x/assets2/a.wav".
  if (!path.startsWith(root + QLatin1Char('/'))) {
    throw ChannelException("invalid_arguments", "The asset leads out of the assets folder");
  }
  return path;
}

Json playAsset(const QString& assetsDir, const Json& args) {
  const QString path = assetFile(assetsDir, args);
  for (const Player& player : kPlayers) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player.program));
    if (program.isEmpty()) continue;
    QStringList arguments;
    if (player.quiet != nullptr) arguments << QString::fromLatin1(player.quiet);
    arguments << path;  // absolute, so never taken for an option
    if (!QProcess::startDetached(program, arguments)) {
      throw ChannelException("play_failed", std::string(player.program) + " did not start");
    }
    return Json{{"status", "started"}, {"player", player.program}};
  }
  throw ChannelException("no_player", "Neither paplay nor aplay is installed");
}

}  // namespace

QString runnerAssetsDir() {
  const QString configured = qEnvironmentVariable("QUENVAR_ASSETS_DIR");
  if (!configured.isEmpty()) return configured;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets");
}

ChannelHandler audioHandler(QString assetsDir) {
  return [assetsDir = std::move(assetsDir)](const std::string& method, const Json& args) -> Json {
    if (method == "playAsset") return playAsset(assetsDir, args);
    throw ChannelException("not_implemented", "Unknown method " + method);
  };
}

void registerAudioPlugin(ChannelRegistry& registry) {
  registry.registerChannel(channels::kAudio, audioHandler(runnerAssetsDir()));
}

}  // namespace quenvar::runner
