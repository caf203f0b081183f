// The audio channel on Linux: plays a sound the program ships.
//   playAsset {"asset": "sounds/beep.wav", "lowLatency": bool}
//       starts the desktop's sound player on the asset's file and answers at once
//       {"status": "started", "player": "paplay" | "aplay"}.
// The player is paplay (PulseAudio, and PipeWire's pulse layer), else ALSA's aplay, whichever the
// PATH holds first. It runs detached, as its own process with the file's path as an argument,
// never through a shell; a short sound needs nothing kept, so "lowLatency" asks for nothing more
// here and a sound started while another plays overlaps it.
// Refuses ("invalid_arguments") an asset name that is missing, absolute, or leads out of the
// assets folder; a missing file is "asset_not_found", no player on the PATH "no_player", and a
// player that does not start "play_failed". The application answers each of them with the
// system beep. An unknown method is "not_implemented".
#pragma once

#include "platform/channels.h"

#include <QString>

namespace quenvar::runner {

// The folder of the program's assets: QUENVAR_ASSETS_DIR when set, else data/assets beside the
// program (where the build copies them).
QString runnerAssetsDir();

ChannelHandler audioHandler(QString assetsDir);

}  // namespace quenvar::runner
