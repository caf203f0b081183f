#!/usr/bin/env bash
# Cross-builds the Windows runner quenvar.exe with MinGW-w64 and smoke-runs it under wine with a
# stand-in engine library (tests/runner/windows/standin_engine.cpp) in place of data\app.so.
# Qt for Windows is not available here, so the real application library is not loaded.
#
#   bash scripts/windows-runner.sh           build, then smoke-run under wine
#   bash scripts/windows-runner.sh --build   build only
#
# Installs MinGW-w64, wine (Debian's wine64) and Xvfb when missing (scripts/install-deps.sh
# --windows; root or sudo). Any compile error, failed check or stuck wine fails the script.
# Output: build/windows/ (dist/ holds quenvar.exe and data\app.so).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
OUT="${QUENVAR_WINDOWS_BUILD:-$ROOT/build/windows}"
MODE="${1:-all}"
case "$MODE" in
  all | --build) ;;
  *) echo "windows-runner: unknown option $MODE (--build or nothing)" >&2; exit 2 ;;
esac
# The smoke run as a whole, a bound above its steps' own limits (windows-runner-smoke.sh).
SMOKE_LIMIT=900

bash "$ROOT/scripts/install-deps.sh" --windows
WINE=""
for w in wine wine64 /usr/lib/wine/wine64; do
  if command -v "$w" >/dev/null 2>&1; then WINE=$(command -v "$w"); break; fi
done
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
                   -lwindowscodecs -lwinspool -lgdi32 -lbcrypt)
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
# Windows Hello's stand-in for the plug-in checks, beside them (where the plug-in must not look).
"${CXX[@]}" "${FLAGS[@]}" -shared -static -o "$OUT/webauthn.dll" \
  "$ROOT/tests/runner/windows/standin_webauthn.cpp"
# The Windows Biometric Framework's stand-in, likewise.
"${CXX[@]}" "${FLAGS[@]}" -shared -static -o "$OUT/winbio.dll" \
  "$ROOT/tests/runner/windows/standin_winbio.cpp"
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
  echo "windows-runner: wine was installed, but no wine command is found" >&2
  exit 1
fi
SMOKE=(bash "$ROOT/scripts/windows-runner-smoke.sh" "$WINE" "$OUT")
# A private display, large enough for the 144 DPI window (1920 by 1080 plus its frame).
status=0
timeout -k 30 "$SMOKE_LIMIT" xvfb-run -a -s "-screen 0 2560x1600x24" "${SMOKE[@]}" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "windows-runner: the smoke run did not end within $SMOKE_LIMIT s and was stopped" >&2
fi
exit "$status"
