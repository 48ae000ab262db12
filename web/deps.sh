#!/usr/bin/env bash
# The browser build's libraries, compiled to WebAssembly as static libraries from Debian's own source
# packages (fetched with a source list of our own; /etc/apt is not touched) and from the navigation
# library's source at Debian's commit. Run by scripts/build-web.sh: deps.sh SRC PREFIX JOBS.
# SRC holds the downloaded sources (kept between runs), PREFIX receives the libraries.
set -euo pipefail
src=$1 prefix=$2 jobs=$3
here=$(cd "$(dirname "$0")" && pwd)
web_src=$src
# shellcheck source=web/versions.sh
source "$here/versions.sh"

mkdir -p "$src" "$prefix/include" "$prefix/lib"
export CFLAGS="-O2" CXXFLAGS="-O2 -fexceptions"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
              -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
              -DCMAKE_HAVE_LIBC_PTHREAD=ON)  # threads' functions are in the C library (FindThreads cannot run its check)

# ---- the source packages, at the versions versions.sh found (downloaded once into $src)
missing=()
for dsc in "${web_dsc_files[@]}"; do [ -f "$src/$dsc" ] || missing+=("${dsc%%_*}"); done
if ((${#missing[@]})); then (cd "$src" && apt-get "${web_apt[@]}" source --download-only -qq "${missing[@]}"); fi

# Unpacks the source package NAME into a fresh folder of the build area and prints its path.
build_area=$prefix/../work
mkdir -p "$build_area"
unpack() {
  local name=$1 dsc
  for dsc in "${web_dsc_files[@]}"; do [ "${dsc%%_*}" = "$name" ] && break; done
  dsc=$src/$dsc
  rm -rf "${build_area:?}/$name"
  (cd "$build_area" && dpkg-source --no-check -x "$dsc" "$name" >/dev/null 2>&1)
  echo "$build_area/$name"
}
# Configures, builds and installs one library, once: a library installed by an earlier, interrupted
# run of the same key is kept.
cmake_lib() {  # cmake_lib NAME SOURCE_DIR [options...]
  local name=$1; shift
  [ -f "$prefix/.built-$name" ] && return 0
  local dir=${1:-$(unpack "$name")}; shift
  echo "build-web: building $name"
  emcmake cmake -S "$dir" -B "$dir/build" "${cmake_common[@]}" "$@" >"$dir/configure.log" 2>&1 ||
    { tail -n 30 "$dir/configure.log"; return 1; }
  cmake --build "$dir/build" -j "$jobs" >"$dir/build.log" 2>&1 || { tail -n 30 "$dir/build.log"; return 1; }
  cmake --install "$dir/build" >/dev/null
  touch "$prefix/.built-$name"
}
# A library built in the background is stopped when this script fails.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

# zlib: its CMake file names a file the source package leaves out; its C files are compiled directly.
zlib=$(unpack zlib)
zlib_objects=()
for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
  emcc -O2 -DHAVE_UNISTD_H -c "$zlib/$c.c" -o "$zlib/$c.o"
  zlib_objects+=("$zlib/$c.o")
done
emar rcs "$prefix/lib/libz.a" "${zlib_objects[@]}"
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
zlib_opts=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")

# SDL2 first (its configure step is the longest); the other libraries meanwhile, then the SDL2_* ones.
cmake_lib libsdl2 "" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF &
sdl_pid=$!
cmake_lib libpng1.6 "" "${zlib_opts[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
# (Its unix file layer needs these headers, which its configure checks do not find here.)
cmake_lib freetype "" "${zlib_opts[@]}" -DHAVE_UNISTD_H=1 -DHAVE_FCNTL_H=1 -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON
cmake_lib bullet "" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
cmake_lib pugixml "" -DPUGIXML_BUILD_TESTS=OFF
cmake_lib fmtlib "" -DFMT_TEST=OFF -DFMT_DOC=OFF
cmake_lib spdlog "" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF
# Navigation: Debian's commit, from the checked tarball.
echo "$recast_sha256  $recast_tarball" | sha256sum -c --quiet -
if [ ! -f "$prefix/.built-recastnavigation" ]; then rm -rf "$build_area/recastnavigation-$recast_commit"; tar xzf "$recast_tarball" -C "$build_area"; fi
cmake_lib recastnavigation "$build_area/recastnavigation-$recast_commit" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
  -DRECASTNAVIGATION_EXAMPLES=OFF
wait "$sdl_pid"
cmake_lib libsdl2-ttf "" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
cmake_lib libsdl2-mixer "" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON
rm -rf "$build_area"
