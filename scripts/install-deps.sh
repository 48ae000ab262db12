#!/usr/bin/env bash
# Installs every Debian package that building, testing and running crowdrun needs; with --web, also
# those of the browser build (scripts/build-web.sh) and its check in headless Chromium.
# Idempotent: packages already present are left alone. Run as root or through sudo.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git python3
  clang-14 libclang-rt-14-dev
  libpugixml-dev nlohmann-json3-dev libspdlog-dev libcli11-dev
  libbullet-dev librecast-dev libtweeny-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev libfontconfig-dev
  fonts-wqy-zenhei fonts-noto-cjk xvfb xdotool libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dpkg-dev file lintian
)
if [ "${1:-}" = "--web" ]; then
  # The compiler, the font cutter, compression for the size figures, the browser and its driver.
  packages+=(emscripten python3-fonttools brotli chromium python3-websocket)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
