#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Idempotent: only missing packages are fetched.
#
#   bash scripts/install-deps.sh            the application, its tests and benchmarks
#   bash scripts/install-deps.sh --windows  the Windows runner's cross compiler and wine, with the
#                                           private display its smoke run draws on
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-pdf-dev
  qcoro-qt6-dev
  libsqlite3-dev sqlite3 libgmp-dev nlohmann-json3-dev libssl-dev libicu-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsecret-1-dev
  fonts-noto-core
  qt6-translations-l10n
  poppler-utils
  xvfb xauth dbus
  ledger
)
# Debian's 64-bit wine alone (wine64, and wine for the `wine` command): the runner is a 64-bit
# program, so neither the 32-bit wine nor its multiarch setup is needed.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nlohmann-json3-dev ccache
  wine64 wine
  xvfb xauth
)

case "${1:-}" in
  "") ;;
  --windows) PACKAGES=("${WINDOWS_PACKAGES[@]}") ;;
  *) echo "install-deps: unknown option $1 (--windows or nothing)" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages present."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
# Waits for another apt run on the same machine (up to five minutes) instead of failing at once.
APT=(-o DPkg::Lock::Timeout=300)
$SUDO apt-get "${APT[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${APT[@]}" install -y -qq --no-install-recommends \
  "${missing[@]}"
