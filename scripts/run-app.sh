#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$ROOT/scripts/install-deps.sh"
BUILD="$ROOT/build/release"
configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUENVAR_TESTS=OFF
cmake --build "$BUILD" -j "$JOBS" --target quenvar app
exec "$BUILD/quenvar" "$@"
