#!/usr/bin/env bash
# Builds the web build's libraries (SDL2, SDL2_image, SDL2_ttf, FreeType, Box2D, libogg, libvorbis,
# SQLite) with Emscripten from Debian's source packages, once, into a cache outside the checkout,
# keyed by the package versions, the compiler and this build's own files. Prints the folder.
#
# The machine's apt set-up is left alone: the source index lives in a private APT_CONFIG. Several
# checkouts may run this at the same time: one builds under a lock, in a temporary folder that is
# renamed into place when complete; the others wait and then use it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${GULPO_WEB_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/gulpo-web}"
packages=(libsdl2 libsdl2-image libsdl2-ttf freetype box2d libogg libvorbis sqlite3)
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$cache"

apt_dir="$cache/apt"
private_apt() {
  if [ ! -f "$apt_dir/apt.conf" ]; then
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
    local n=0 f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      # The same mirrors, for sources: Types: deb becomes Types: deb-src.
      sed -E 's/^Types:.*$/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/src$n.sources"
      n=$((n + 1))
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list.d/src.list"
    fi
    cat >"$apt_dir/apt.conf.new" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
Acquire::Languages "none";
EOF
    mv "$apt_dir/apt.conf.new" "$apt_dir/apt.conf"
  fi
  APT_CONFIG="$apt_dir/apt.conf" "$@"
}

# The .dsc names carry the versions apt would fetch now.
source_list() {
  private_apt apt-get source --print-uris -qq "${packages[@]}" 2>/dev/null | grep -oE "[^ ']+\.dsc'" | tr -d "'" | sort
}

exec 9>"$cache/lock"
flock 9
dscs="$(source_list || true)"
if [ "$(echo "$dscs" | grep -c '\.dsc$')" -ne ${#packages[@]} ]; then
  echo "web-libs: reading Debian's source index" >&2
  private_apt apt-get update -qq -o APT::Get::List-Cleanup=false >&2
  dscs="$(source_list)"
fi
key="$( (echo "$dscs"; emcc --version | head -1; cat "$root/scripts/web-libs.sh" "$root/web/libs/CMakeLists.txt") \
  | sha256sum | cut -c1-16)"
prefix="$cache/libs-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

echo "web-libs: building the libraries into $prefix" >&2
work="$(mktemp -d "$cache/tmp.XXXXXX")"
trap 'rm -rf "$work"' EXIT
jobs="$(nproc)"
(
  cd "$work"
  mkdir src
  cd src
  # Downloads as root are done unsandboxed; apt says so on every file.
  private_apt apt-get source -qq --download-only "${packages[@]}" 2>&1 | grep -v "unsandboxed" >&2 || true
  for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done
  rm -f ./*.tar.* ./*.dsc
)
src="$work/src"
one() { find "$src" -maxdepth 1 -type d -name "$1" | head -1; }

# SQLite's source package is the full tree; its build makes the single-file form.
mkdir "$work/sqlite"
(
  cd "$work/sqlite"
  "$(one 'sqlite3-*')/configure" --disable-tcl -q >/dev/null
  make -s -j"$jobs" sqlite3.c >/dev/null
)

emcmake cmake -S "$root/web/libs" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$work/prefix" \
  -DSDL2_SRC="$(one 'libsdl2-2*')" -DSDL2_IMAGE_SRC="$(one 'libsdl2-image-*')" \
  -DSDL2_TTF_SRC="$(one 'libsdl2-ttf-*')" -DFREETYPE_SRC="$(one 'freetype-*')" \
  -DBOX2D_SRC="$(one 'box2d-*')" -DOGG_SRC="$(one 'libogg-*')" -DVORBIS_SRC="$(one 'libvorbis-*')" \
  -DSQLITE_AMALGAMATION="$work/sqlite" >/dev/null
cmake --build "$work/build" -j"$jobs" >/dev/null
cmake --install "$work/build" >/dev/null
echo "$dscs" >"$work/prefix/versions.txt"
touch "$work/prefix/.complete"
mv "$work/prefix" "$prefix"
echo "$prefix"
