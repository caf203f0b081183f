#!/usr/bin/env bash
# Cross-builds the Windows runner quenvar.exe with MinGW-w64 and smoke-runs it under wine with a
# stand-in engine library (tests/runner/windows/standin_engine.cpp) in place of data\app.so.
# Qt for Windows is not available here, so the real application library is not loaded.
#
#   bash scripts/windows-runner.sh              build, then smoke-run when wine is installed
#   bash scripts/windows-runner.sh --build      build only
#   bash scripts/windows-runner.sh --when-wine  nothing at all without wine (CI), else as above
#
# Installs g++-mingw-w64-x86-64 and binutils-mingw-w64 when missing (root or sudo). Wine is not
# installed here (see README.md); without it the smoke run is skipped with exit code 0, unless
# QUENVAR_REQUIRE_WINE=1. Output: build/windows/ (dist/ holds quenvar.exe and data\app.so).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
OUT="${QUENVAR_WINDOWS_BUILD:-$ROOT/build/windows}"
MODE="${1:-all}"

WINE=""
for w in wine wine64 /usr/lib/wine/wine64; do
  if command -v "$w" >/dev/null 2>&1; then WINE=$(command -v "$w"); break; fi
done
if [ "$MODE" = "--when-wine" ] && [ -z "$WINE" ]; then
  echo "windows-runner: wine is not installed; Windows runner build and smoke run skipped"
  exit 0
fi

# ---- the cross compiler ------------------------------------------------------------------------
missing=()
for p in g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nlohmann-json3-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    g++-mingw-w64-x86-64 binutils-mingw-w64 nlohmann-json3-dev
fi
CXX=(x86_64-w64-mingw32-g++)
if command -v ccache >/dev/null; then CXX=(ccache x86_64-w64-mingw32-g++); fi
WINDRES=x86_64-w64-mingw32-windres

# ---- the version block, from the one version set in CMakeLists.txt ----------------------------
version=$(sed -n 's/^set(QUENVAR_VERSION_FULL "\(.*\)")$/\1/p' "$ROOT/CMakeLists.txt")
if ! [[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)\+([0-9]+)$ ]]; then
  echo "windows-runner: QUENVAR_VERSION_FULL \"$version\" is not MAJOR.MINOR.PATCH+BUILD" >&2
  exit 1
fi
numbers="${BASH_REMATCH[1]},${BASH_REMATCH[2]},${BASH_REMATCH[3]},${BASH_REMATCH[4]}"
mkdir -p "$OUT/gen" "$OUT/include" "$OUT/obj" "$OUT/dist/data"
cat > "$OUT/gen/version.rc.h.new" <<VERSION
#define QUENVAR_VERSION_TEXT "$version"
#define QUENVAR_VERSION_NUMBERS $numbers
VERSION
cmp -s "$OUT/gen/version.rc.h.new" "$OUT/gen/version.rc.h" 2>/dev/null ||
  mv "$OUT/gen/version.rc.h.new" "$OUT/gen/version.rc.h"
rm -f "$OUT/gen/version.rc.h.new"
# The JSON headers only (the system's include folder would bring Linux headers along).
ln -sfn /usr/include/nlohmann "$OUT/include/nlohmann"

# ---- build -------------------------------------------------------------------------------------
FLAGS=(-std=c++20 -O2 -Wall -Wextra -municode -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00
       -DNOMINMAX -I"$ROOT/src" -isystem "$OUT/include")
SOURCES=("$ROOT"/src/runner/portable/*.cpp "$ROOT/src/platform/utf8.cpp"
         "$ROOT/src/localization/text.cpp" "$ROOT"/src/runner/windows/*.cpp)
WINDOWS_LIBRARIES=(-ldwmapi -lole32 -luuid -lshell32 -lcrypt32 -lwinmm -lcomctl32 -lcomdlg32
                   -lwindowscodecs -lwinspool -lgdi32)
objects=()
running=0
for src in "${SOURCES[@]}"; do
  obj="$OUT/obj/$(basename "$(dirname "$src")")_$(basename "${src%.cpp}").o"
  "${CXX[@]}" "${FLAGS[@]}" -c "$src" -o "$obj" &
  objects+=("$obj")
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n; running=$((running - 1)); fi
done
while [ "$running" -gt 0 ]; do wait -n; running=$((running - 1)); done
(cd "$ROOT/src/runner/windows" &&
  "$WINDRES" -I. -I"$OUT/gen" -i quenvar.rc -o "$OUT/obj/quenvar_res.o" --output-format=coff)
"${CXX[@]}" -municode -mwindows -static -o "$OUT/dist/quenvar.exe" "${objects[@]}" \
  "$OUT/obj/quenvar_res.o" "${WINDOWS_LIBRARIES[@]}"
# The sounds the audio plug-in plays, where the program looks for them.
mkdir -p "$OUT/dist/data/assets/sounds"
cp "$ROOT/assets/sounds/beep.wav" "$OUT/dist/data/assets/sounds/beep.wav"
"${CXX[@]}" "${FLAGS[@]}" -shared -static -o "$OUT/dist/data/app.so" \
  "$ROOT/tests/runner/windows/standin_engine.cpp" -lversion -lgdi32
"${CXX[@]}" "${FLAGS[@]}" -static -o "$OUT/win32_window_check.exe" \
  "$ROOT/tests/runner/windows/win32_window_check.cpp" "$ROOT/src/runner/windows/win32_window.cpp" \
  "$ROOT/src/runner/portable/window_metrics.cpp" -ldwmapi
# The plug-in checks: the plug-ins' sources without the program's entry and window.
plugin_objects=()
for obj in "${objects[@]}"; do
  case "$(basename "$obj")" in
    windows_runner_main.o | windows_engine_window.o | windows_win32_window.o) ;;
    *) plugin_objects+=("$obj") ;;
  esac
done
(cd "$ROOT/src/runner/windows" &&
  "$WINDRES" -i "$ROOT/tests/runner/windows/plugins_check.rc" -o "$OUT/obj/plugins_check_res.o" \
    --output-format=coff)
"${CXX[@]}" "${FLAGS[@]}" -static -o "$OUT/plugins_check.exe" \
  "$ROOT/tests/runner/windows/plugins_check.cpp" "${plugin_objects[@]}" \
  "$OUT/obj/plugins_check_res.o" "${WINDOWS_LIBRARIES[@]}"
echo "windows-runner: built $OUT/dist/quenvar.exe (version $version) and the stand-in data\\app.so"
[ "$MODE" = "--build" ] && exit 0

# ---- smoke run under wine -----------------------------------------------------------------------
if [ -z "$WINE" ]; then
  if [ "${QUENVAR_REQUIRE_WINE:-0}" = "1" ]; then
    echo "windows-runner: wine is not installed" >&2
    exit 1
  fi
  echo "windows-runner: wine is not installed; smoke run skipped (see README.md)"
  exit 0
fi
SMOKE=(bash "$ROOT/scripts/windows-runner-smoke.sh" "$WINE" "$OUT")
if command -v xvfb-run >/dev/null; then
  # A private display, large enough for the 144 DPI window (1920 by 1080 plus its frame).
  exec xvfb-run -a -s "-screen 0 2560x1600x24" "${SMOKE[@]}"
fi
exec "${SMOKE[@]}"
