#!/usr/bin/env bash
# Builds the browser version of crowdrun into build/web/site (index.html, crowdrun.js, crowdrun.wasm,
# the data package, the web app manifest, its icons and the service worker: ready for any static
# web host) and the same game for Node (build/web/app/crowdrun.js).
#
# The libraries (SDL2 and its image, font and mixer libraries, Bullet, Recast/Detour, pugixml, fmt,
# spdlog and what they need) are compiled to WebAssembly once from Debian's source packages, into a
# cache folder outside the clone keyed by their versions, the compiler's and the recipe
# (web/deps.sh): $CROWDRUN_WEB_CACHE, default $XDG_CACHE_HOME/crowdrun-web (~/.cache/crowdrun-web).
# Later builds reuse it. Usage: bash scripts/build-web.sh [-j JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=6
if [ "${1:-}" = "-j" ] && [ -n "${2:-}" ]; then jobs=$2; fi

bash scripts/install-deps.sh --web
cache=${CROWDRUN_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/crowdrun-web}
mkdir -p "$cache/src"

web_src=$cache/src
# shellcheck source=web/versions.sh
source web/versions.sh
prefix=$cache/deps-$web_deps_key/prefix
if [ ! -f "$prefix/.complete" ]; then
  echo "build-web: building the libraries into $prefix (once for these versions)"
  rm -rf "$cache/deps-$web_deps_key/work"
  bash web/deps.sh "$cache/src" "$prefix" "$jobs"
  touch "$prefix/.complete"
else
  echo "build-web: the libraries from $prefix"
fi

# The header-only libraries (nlohmann-json, CLI11, tweeny): the machine's own, as the native build
# uses them, copied in afresh at each build with their times kept (so nothing rebuilds for them
# unless they changed).
for dir in nlohmann CLI tweeny; do rm -rf "${prefix:?}/include/$dir" && cp -a "/usr/include/$dir" "$prefix/include/"; done
mkdir -p "$prefix/share/cmake"
for dir in nlohmann_json CLI11; do rm -rf "${prefix:?}/share/cmake/$dir" && cp -a "/usr/share/cmake/$dir" "$prefix/share/cmake/"; done

export CROWDRUN_WEB_PREFIX=$prefix
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
echo "build-web: the page is in build/web/site (serve that folder, e.g. python3 -m http.server -d build/web/site)"
