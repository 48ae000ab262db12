# What the browser build's libraries are made from, and the key of the folder they are cached in.
# Sourced by build-web.sh and deps.sh with $web_src set (the cache's source folder).
# Debian's source packages come through a source list of our own under $web_src/apt (the machine's
# /etc/apt is not touched): the main archive and its updates, whose files the registry serves. The
# list is fetched once; after that the versions, and so the key, are known without the network.
# The key also covers the navigation tarball, the compiler's version and the recipe in deps.sh.
# (The header-only libraries are the machine's own, copied into the prefix by build-web.sh.)

web_source_names=(zlib libpng1.6 freetype libsdl2 libsdl2-ttf libsdl2-mixer bullet pugixml fmtlib spdlog)

recast_commit=e75adf8
recast_sha256=6fe1453af6d21cd1b0a364282b910a81465b09899449c3aa3495e775fbbb21fe
recast_tarball=${CROWDRUN_RECAST_TARBALL:-/work/shared/third-party/recastnavigation-$recast_commit.tar.gz}

web_apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$web_src/apt" -o Dir::State::Lists="$web_src/apt/lists"
         -o Dir::Cache="$web_src/apt/cache" -o APT::Sandbox::User=root)
if ! compgen -G "$web_src/apt/lists/*Sources*" >/dev/null; then
  mkdir -p "$web_src/apt/lists/partial" "$web_src/apt/cache"
  uris=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -n1)
  cat >"$web_src/apt/crowdrun-web.sources" <<SOURCES
Types: deb-src
URIs: ${uris:-http://deb.debian.org/debian}
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt-get "${web_apt[@]}" update -qq
fi

# The .dsc file of every source package, e.g. libsdl2_2.26.5+dfsg-1.dsc.
mapfile -t web_dsc_files < <(apt-get "${web_apt[@]}" source --print-uris -qq "${web_source_names[@]}" 2>/dev/null |
                             awk '$2 ~ /\.dsc$/ {print $2}')
if [ "${#web_dsc_files[@]}" -ne "${#web_source_names[@]}" ]; then
  echo "build-web: the source lists in $web_src/apt name ${#web_dsc_files[@]} of the ${#web_source_names[@]} source packages" >&2
  exit 1
fi
web_deps_key=$( { printf '%s\n' "${web_dsc_files[@]}" "recast=$recast_sha256";
                  emcc --version | sed -n 1p; cat "$(dirname "${BASH_SOURCE[0]}")/deps.sh"; } | sha256sum | cut -c1-16)

# emcc's JavaScript optimiser needs Debian's acorn, which Node finds only through this.
export NODE_PATH=/usr/share/nodejs
