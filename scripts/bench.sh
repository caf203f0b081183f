#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them (pass a filter as the first argument), then
# the side-by-side timing of the ledger reader against ledger-cli on the book of
# BENCH_COMPARE_SIZE transactions (100000 unless set; BENCH_COMPARE_SIZE=0 skips it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$ROOT/scripts/install-deps.sh"
BUILD="$ROOT/build/bench"
configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUENVAR_TESTS=OFF -DQUENVAR_BENCH=ON -DQUENVAR_SHARED_CORE=ON
cmake --build "$BUILD" -j "$JOBS"
for b in "$BUILD"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  "$b" ${1:+--benchmark_filter="$1"}
done
COMPARE_SIZE="${BENCH_COMPARE_SIZE:-100000}"
if [ "$COMPARE_SIZE" != "0" ]; then
  "$BUILD/bench/bench_ledger_reader" --compare --book-size="$COMPARE_SIZE"
fi
