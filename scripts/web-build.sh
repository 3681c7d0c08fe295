#!/usr/bin/env bash
# Builds the browser version into build/web/site (prints that folder).
#   web-build.sh [NATIVE_BUILD]   NATIVE_BUILD: a native build folder (default build/release) whose
#                                  clip renderer makes the web's smaller clips, and whose engine
#                                  makes its sprite pages
# Expects the packages of `install-deps.sh web`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="${1:-$root/build/release}"
web="$root/build/web"
# Debian's emcc finds its JavaScript parser (node-acorn) only here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" -j "${GULPO_JOBS:-$(nproc)}" --target gulpo_web_clips gulpo_web_atlas >/dev/null
clips="$(cd "$native" && pwd)/clips-web"
# The sprites rasterised and packed into pages by the native engine, decoded by the browser.
atlas="$(cd "$native" && pwd)/atlas-web"

libs="$("$root/scripts/web-libs.sh")"
emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release \
  -DGULPO_WEB_LIBS="$libs" -DGULPO_WEB_CLIPS="$clips" -DGULPO_WEB_ATLAS="$atlas" >/dev/null
cmake --build "$web" -j "${GULPO_JOBS:-$(nproc)}" >&2
echo "$web/site"
