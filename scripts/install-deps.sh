#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Idempotent: only missing packages are fetched.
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
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
