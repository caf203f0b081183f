#!/usr/bin/env bash
# Coverage-guided fuzzing of the readers of outside input (tests/fuzz/fuzz_targets.h) with clang's
# libFuzzer, for longer than the test run's fixed corpus allows.
#
#   bash scripts/fuzz.sh                   every target, 60 seconds each
#   bash scripts/fuzz.sh date_time 600     one target, ten minutes
#
# Installs Debian's clang when it is missing, builds build/fuzz (clang, AddressSanitizer,
# coverage in every unit) and runs each program on a working corpus in build/fuzz/corpus/<target>
# that starts from tests/fuzz/corpus/<target> and keeps what libFuzzer finds new. A finding (a
# crash, a sanitizer report, a broken property) is written to build/fuzz/findings/<target>/; mend
# the reader, then add the file to tests/fuzz/corpus/<target>/ so the test run keeps it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

ALL=(date_time json kelvo_date kelvo_fields backup)
WHICH="${1:-all}"
SECONDS_EACH="${2:-60}"
if [ "$WHICH" = all ]; then
  TARGETS=("${ALL[@]}")
else
  case " ${ALL[*]} " in
    *" $WHICH "*) TARGETS=("$WHICH") ;;
    *) echo "unknown target '$WHICH'; one of: ${ALL[*]}" >&2; exit 2 ;;
  esac
fi

if ! command -v clang++ >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y --no-install-recommends clang
fi

BUILD="$ROOT/build/fuzz"
CC=clang CXX=clang++ configure "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DQUENVAR_SANITIZE=OFF \
  -DQUENVAR_TESTS=ON -DQUENVAR_FUZZ=ON -DQUENVAR_PCH=OFF -DQUENVAR_UNITY=ON
cmake --build "$BUILD" -j "${JOBS}" --target "${TARGETS[@]/#/fuzz_}"

# The backup target writes scratch copies into the application-support folder: a private one.
HOME_FOR_RUN="$(mktemp -d)"
trap 'rm -rf "$HOME_FOR_RUN"' EXIT
export XDG_DATA_HOME="$HOME_FOR_RUN/data" XDG_CONFIG_HOME="$HOME_FOR_RUN/config"
export XDG_CACHE_HOME="$HOME_FOR_RUN/cache" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
for target in "${TARGETS[@]}"; do
  program="$(find "$BUILD" -type f -name "fuzz_$target" -perm -u+x | head -1)"
  corpus="$BUILD/corpus/$target"
  findings="$BUILD/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target: $SECONDS_EACH s"
  "$program" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 \
    -artifact_prefix="$findings/" "$corpus" "$ROOT/tests/fuzz/corpus/$target" || status=1
done
exit "$status"
