#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, and runs all tests.
#
#   bash scripts/test.sh [CTEST ARGS...]            the Debug build with the sanitizers (build/test)
#   bash scripts/test.sh --release [CTEST ARGS...]  the same tests in a Release build (build/test-release),
#                                                   as a benchmark run or a check of a release builds them
#   --build-only (after --release, if given)        installs, sets up and builds; runs no test
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$ROOT/scripts/install-deps.sh"
release=no
build_only=no
if [ "${1:-}" = "--release" ]; then release=yes; shift; fi
if [ "${1:-}" = "--build-only" ]; then build_only=yes; shift; fi
if [ "$release" = yes ]; then
  BUILD="$ROOT/build/test-release"
  configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUENVAR_SANITIZE=OFF -DQUENVAR_TESTS=ON
else
  BUILD="$ROOT/build/test"
  configure "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DQUENVAR_SANITIZE=ON -DQUENVAR_TESTS=ON
fi
cmake --build "$BUILD" -j "$JOBS"
[ "$build_only" = no ] || exit 0
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
log="$BUILD/ctest-output.log"
set +e
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
echo
grep -E '^[0-9]+% tests passed' "$log" | tail -1 || true
exit "$status"
