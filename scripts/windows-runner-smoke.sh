#!/usr/bin/env bash
# The wine smoke run of the cross-built Windows runner; started by scripts/windows-runner.sh
# (under xvfb-run when it is installed) as: windows-runner-smoke.sh WINE BUILD_DIR
# Runs BUILD_DIR/dist/quenvar.exe with the stand-in engine library and checks the stand-in's
# report: exit codes, arguments, window sizes at 96, 120 and 144 DPI, the first frame, the plug-in
# order, the channels and the version block; then the plug-in checks
# (tests/runner/windows/plugins_check.cpp): a sound to wine's silent output, a save through the
# save dialog into a file, clipboard round trips, the computer without a printer and a page drawn
# with GDI. Its own wine prefix lives in BUILD_DIR/wineprefix.
set -uo pipefail
WINE="$1"
OUT="$2"
export WINEPREFIX="$OUT/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompt in a fresh prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One wine server for all the runs below, ended at the end.
server="$(dirname "$(readlink -f "$WINE")")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver || true)"
[ -n "$server" ] && "$server" -p >/dev/null 2>&1

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows-runner: preparing the wine prefix (once)"
  "$WINE" wineboot --init >/dev/null 2>&1
fi

# Sound goes nowhere: wine without an audio driver (the plug-in's sounds still start).
"$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d "" /f >/dev/null 2>&1

set_dpi() {
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# run NAME [quenvar.exe arguments...]: runs the program from another working directory with
# the report going to $OUT/report-NAME.txt; sets $code.
run() {
  local name="$1"; shift
  report="$OUT/report-$name.txt"
  rm -f "$report"
  (cd "$OUT" && QUENVAR_STANDIN_REPORT="Z:$report" timeout 120 "$WINE" "$program" "$@" \
    >/dev/null 2>&1)
  code=$?
}

expect_code() {  # expect_code WANTED WHAT
  [ "$code" = "$1" ] || fail "$2: exit code $code, expected $1"
}

expect() {  # expect LINE: the report holds this exact line
  grep -Fxq -- "$1" "$report" 2>/dev/null || fail "$(basename "$report"): no line '$1'"
}

program="$OUT/dist/quenvar.exe"
export QUENVAR_STANDIN_CLOSE_AFTER_FIRST_FRAME=1
set_dpi 96

# A normal start and close; arguments with spaces and quotation marks arrive whole.
run start "two words" 'say "hi" there' '' 'کابل' 'back\slash "q"\'
expect_code 0 "a window closed after its first frame"
expect "argumentCount=5"
expect "argument=two words"
expect 'argument=say "hi" there'
expect "argument="
expect "argument=کابل"
expect 'argument=back\slash "q"\'
expect "appLibrary=$(echo "Z:$OUT/dist/data/app.so" | tr / '\\')"
expect "visibleBeforeFirstFrame=0"
expect "visibleAfterFirstFrame=1"
expect "hostClass=QUENVAR_RUNNER_WINDOW"
expect "hostTitle=Tolumbra"
expect "hostIcon=1"
expect "viewFillsClient=1"
expect "fontReloads=1"
expect "topLevelMessagesOffered=1"
expect "dpi=96"
expect "window=10,10,1280,720"
i=0
for plugin in Audio Connectivity SecureStorage LocalAuth Printing UrlLauncher Share; do
  i=$((i + 1))
  [ "$(grep '^plugin=' "$report" | sed -n "${i}p")" = "plugin=Quenvar${plugin}Plugin" ] ||
    fail "plug-in $i is not $plugin"
done
expect 'call.localAuth=ok {"available":false}'
expect "call.urlRefused=error invalid_url"
expect "call.secureWrite=ok {}"
expect 'call.secureRead=ok {"value":"s3crét"}'
expect 'call.secureReadGone=ok {"value":null}'
expect "call.badArguments=error invalid_arguments"
expect 'call.audio=ok {"status":"started","player":"winmm"}'
expect "call.printRefused=error invalid_arguments"
expect "call.shareRefused=error invalid_arguments"
expect "version.ProductVersion=1.0.1+2"
expect "version.FileVersion=1.0.1+2"
expect "version.numbers=1.0.1.2"
expect "version.CompanyName=com.quenvarapp"
expect "version.ProductName=QUENVAR"
expect "version.FileDescription=Tolumbra"
expect "version.InternalName=quenvar"
expect "version.OriginalFilename=quenvar.exe"

run no-arguments
expect_code 0 "a start without arguments"
expect "argumentCount=0"

# The window and its size scale with the monitor's DPI, cut toward zero.
set_dpi 120
run dpi-120
expect_code 0 "a start at 120 DPI"
expect "dpi=120"
expect "window=12,12,1600,900"
set_dpi 144
run dpi-144
expect_code 0 "a start at 144 DPI"
expect "dpi=144"
expect "window=15,15,1920,1080"
set_dpi 96

# No view: exit code 1.
export QUENVAR_STANDIN_NO_VIEW=1
run no-view
unset QUENVAR_STANDIN_NO_VIEW
expect_code 1 "an engine without a view"

# No application library beside the program: exit code 1, whatever lies in the working folder.
mkdir -p "$OUT/bare/data"
cp "$program" "$OUT/bare/quenvar.exe"
mkdir -p "$OUT/data" && cp "$OUT/dist/data/app.so" "$OUT/data/app.so"
program="$OUT/bare/quenvar.exe"
run no-library
expect_code 1 "a program without data\\app.so (one in the working folder)"
rm -rf "$OUT/data"

# The window class, DPI changes, child content and quit-on-close of Win32Window.
check_output=$(cd "$OUT" && timeout 60 "$WINE" "$OUT/win32_window_check.exe" 2>/dev/null | tr -d '\r')
echo "$check_output" | grep -q "^win32-window: 0 failures$" ||
  fail "Win32Window checks: $(echo "$check_output" | grep -v '^win32-window' | tr '\n' ' ')"

# The plug-ins called as the application calls them: sound, save, clipboard, print, refusals.
check_output=$(cd "$OUT" && timeout 300 "$WINE" "$OUT/plugins_check.exe" 2>/dev/null | tr -d '\r')
echo "$check_output" | grep -q "^windows-plugins: 0 failures$" ||
  fail "plug-in checks: $(echo "$check_output" | grep -v '^windows-plugins' | tr '\n' ' ')"

[ -n "$server" ] && "$server" -k >/dev/null 2>&1
if [ "$failures" -gt 0 ]; then
  echo "windows-runner: $failures check(s) failed under wine"
  exit 1
fi
echo "windows-runner: all wine smoke checks passed"
