#ifdef _WIN32
// The audio channel on Windows: plays a sound the program ships.
//   playAsset {"asset": "sounds/beep.wav", "lowLatency": bool}
//       reads the asset's WAV file from the assets folder (data\assets beside the program) and
//       hands its bytes to the system's sound API (winmm PlaySound) to play asynchronously;
//       answers at once {"status": "started", "player": "winmm"}.
// The bytes of each asset are read once and kept for the life of the process: the system plays
// from them after the call has returned, and a sound started again, or another one, replaces the
// one playing. "lowLatency" asks for nothing more: the bytes are in memory already.
// Refuses ("invalid_arguments") an asset name that is missing, absolute or leads out of the
// assets folder; a missing file is "asset_not_found", a file that is not a WAV sound (or larger
// than 8 MB) "invalid_sound", a sound the system does not start "play_failed". The application
// answers each of them with the system beep. An unknown method is "not_implemented".
#include <windows.h>
// The system headers below build on windows.h.
#include <mmsystem.h>

#include <map>
#include <memory>
#include <optional>

#include "platform/channels.h"
#include "runner/portable/engine_project.h"
#include "runner/portable/plugin_rules.h"
#include "runner/windows/engine_library.h"
#include "runner/windows/windows_plugins.h"

namespace quenvar::runner {
namespace {

// Reads at most kMaxSoundBytes + 1 bytes, so that a larger file is refused without reading it.
std::optional<std::string> readSound(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(kMaxSoundBytes + 1, '\0');
  std::size_t filled = 0;
  DWORD read = 0;
  while (filled < bytes.size() &&
         ReadFile(file, bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &read,
                  nullptr) &&
         read > 0) {
    filled += read;
  }
  CloseHandle(file);
  bytes.resize(filled);
  return bytes;
}

// The sounds read so far, by asset name; never freed while the process lives (see above).
std::map<std::string, std::unique_ptr<const std::string>>& sounds() {
  static std::map<std::string, std::unique_ptr<const std::string>> cache;
  return cache;
}

}  // namespace

std::string windowsAssetsFolder() {
  try {
    return resolvedEngineProject(programPath(), '\\').assetsPath;
  } catch (const std::invalid_argument&) {
    return {};
  }
}

PluginJson audioCall(const PluginHost&, const std::string& method, const PluginJson& arguments) {
  if (method != "playAsset") {
    throw ChannelException("not_implemented", "Unknown method " + method);
  }
  const auto asset = arguments.is_object() ? arguments.find("asset") : arguments.end();
  if (!arguments.is_object() || asset == arguments.end() || !asset->is_string()) {
    throw ChannelException("invalid_arguments", "playAsset needs an asset name");
  }
  const std::string name = asset->get<std::string>();
  const std::optional<std::string> relative = assetRelativePath(name, '\\');
  if (!relative) throw ChannelException("invalid_arguments", "Not an asset name");

  auto& cache = sounds();
  auto found = cache.find(name);
  if (found == cache.end()) {
    const std::string folder = windowsAssetsFolder();
    const std::optional<std::string> bytes =
        folder.empty() ? std::nullopt : readSound(toWide(folder + "\\" + *relative));
    if (!bytes) throw ChannelException("asset_not_found", "The sound is not among the assets");
    if (!isWaveSound(*bytes))
      throw ChannelException("invalid_sound", "The asset is not a WAV sound");
    found = cache.emplace(name, std::make_unique<const std::string>(*bytes)).first;
  }
  if (!PlaySoundW(reinterpret_cast<LPCWSTR>(found->second->data()), nullptr,
                  SND_MEMORY | SND_ASYNC | SND_NODEFAULT)) {
    throw ChannelException("play_failed", "The system did not play the sound");
  }
  return PluginJson{{"status", "started"}, {"player", "winmm"}};
}

}  // namespace quenvar::runner

#endif  // _WIN32
