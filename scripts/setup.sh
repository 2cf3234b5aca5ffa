#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, when any is missing.
# Runs as root, or through sudo for a user.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ binutils clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev libqt6svg6 libgl-dev
  libxlsxwriter-dev zlib1g-dev libfontconfig-dev
  fonts-nanum fonts-dejavu-core
  xvfb xauth libxcb1-dev xdotool libmodbus-dev
  python3 python3-pymodbus python3-serial-asyncio python3-serial unzip valgrind
  help2man dpkg-dev file lintian desktop-file-utils appstream python3-jsonschema
  prometheus-cpp-dev libcivetweb-dev prometheus tzdata
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
