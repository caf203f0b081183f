#!/usr/bin/env bash
# The wine smoke run of the cross-built Windows runner; started by scripts/windows-runner.sh
# (under xvfb-run when it is installed) as: windows-runner-smoke.sh WINE BUILD_DIR
# Runs BUILD_DIR/dist/quenvar.exe with the stand-in engine library and checks the stand-in's
# report: exit codes, arguments, window sizes at 96, 120 and 144 DPI, the first frame, the plug-in
# order, the channels and the version block; then the plug-in checks
# (tests/runner/windows/plugins_check.cpp): a sound to wine's silent output, a save through the
# save dialog into a file, clipboard round trips, the computer without a printer and a page drawn
# with GDI, Windows Hello's answers. Its own wine prefix lives in BUILD_DIR/wineprefix.
# Every wine step has a time limit and one retry (`limited` below): a stuck wine ends the run in
# minutes with a message that names the step.
set -uo pipefail
WINE="$1"
OUT="$2"
export WINEPREFIX="$OUT/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompt in a fresh prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
exec 3>&2  # the time-limit messages, also from steps whose output is captured or dropped
cd "$OUT"

# Time limits of the wine steps, in seconds: a step still running then is stuck (a healthy one
# takes a few seconds; the prefix's first boot under a minute on two cores).
BOOT_LIMIT=180
STEP_LIMIT=60
RUN_LIMIT=90
CHECKS_LIMIT=180

# One wine server for all the runs below, ended at the end.
server="$(dirname "$(readlink -f "$WINE")")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver || true)"
start_wine() { [ -z "$server" ] || timeout 30 "$server" -p >/dev/null 2>&1; }
# Ends every program of this prefix and its server, also a stuck one.
end_wine() { [ -z "$server" ] || timeout 30 "$server" -k >/dev/null 2>&1; }
trap end_wine EXIT
start_wine

# limited [--fresh PATH] SECONDS WHAT COMMAND...: runs a wine step with a time limit. A step still
# running at the limit is ended with all of wine and tried once more (PATH, a report or a prefix
# the stuck try may have left half written, is removed before each try); stuck twice, the smoke
# run ends here. Sets $code to the command's exit code.
limited() {
  local fresh=""
  if [ "$1" = "--fresh" ]; then fresh="$2"; shift 2; fi
  local limit="$1" what="$2"; shift 2
  local attempt
  for attempt in 1 2; do
    [ -z "$fresh" ] || rm -rf "$fresh"
    timeout -k 10 "$limit" "$@"
    code=$?
    [ "$code" -ne 124 ] && [ "$code" -ne 137 ] && return 0
    end_wine
    if [ "$attempt" = 1 ]; then
      echo "windows-runner: $what did not end within ${limit} s; wine was stopped, trying once more" >&3
      start_wine
    fi
  done
  echo "windows-runner: $what did not end within ${limit} s twice: wine is stuck, smoke run stopped" >&3
  exit 3
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows-runner: preparing the wine prefix (once)"
  limited --fresh "$WINEPREFIX" "$BOOT_LIMIT" "the wine prefix's first boot" \
    "$WINE" wineboot --init >/dev/null 2>&1
  # The registry files are written when the wine server ends; the Windows folder is there now.
  if [ "$code" -ne 0 ] || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    echo "windows-runner: the wine prefix could not be made (wineboot exit code $code)" >&2
    rm -rf "$WINEPREFIX"
    exit 1
  fi
fi

# reg_add WHAT KEY ARGS...: a registry value of the prefix.
reg_add() {
  local what="$1"; shift
  limited "$STEP_LIMIT" "setting $what" "$WINE" reg add "$@" /f >/dev/null 2>&1
  [ "$code" = 0 ] || fail "setting $what: wine reg exit code $code"
}

# Sound goes nowhere: wine without an audio driver (the plug-in's sounds still start).
reg_add "the audio driver" 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d ""

set_dpi() {
  reg_add "$1 DPI" 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1"
}

# run NAME [quenvar.exe arguments...]: runs the program from another working directory with
# the report going to $OUT/report-NAME.txt; sets $code.
run() {
  local name="$1"; shift
  report="$OUT/report-$name.txt"
  limited --fresh "$report" "$RUN_LIMIT" "quenvar.exe ($name)" \
    env QUENVAR_STANDIN_REPORT="Z:$report" "$WINE" "$program" "$@" >/dev/null 2>&1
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
limited "$STEP_LIMIT" "win32_window_check.exe" "$WINE" "$OUT/win32_window_check.exe" \
  >"$OUT/win32_window_check.txt" 2>/dev/null
check_output=$(tr -d '\r' <"$OUT/win32_window_check.txt")
echo "$check_output" | grep -q "^win32-window: 0 failures$" ||
  fail "Win32Window checks: $(echo "$check_output" | grep -v '^win32-window' | tr '\n' ' ')"

# The plug-ins called as the application calls them: sound, save, clipboard, print, refusals.
limited "$CHECKS_LIMIT" "plugins_check.exe" "$WINE" "$OUT/plugins_check.exe" \
  >"$OUT/plugins_check.txt" 2>/dev/null
check_output=$(tr -d '\r' <"$OUT/plugins_check.txt")
echo "$check_output" | grep -q "^windows-plugins: 0 failures$" ||
  fail "plug-in checks: $(echo "$check_output" | grep -v '^windows-plugins' | tr '\n' ' ')"

if [ "$failures" -gt 0 ]; then
  echo "windows-runner: $failures check(s) failed under wine"
  exit 1
fi
echo "windows-runner: all wine smoke checks passed"
