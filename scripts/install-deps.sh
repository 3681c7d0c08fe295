#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need; skips what is already there.
#   install-deps.sh [web] [android]
# web: the browser build (Emscripten, the source packages' tools, Chromium for its test);
# android: the tools that package it for Android.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libbox2d-dev libopenal-dev libsqlite3-dev
  libfluidsynth-dev fluidsynth fluid-soundfont-gm libvorbis-dev espeak-ng
  libebur128-dev libebur128-1
  fonts-dejavu-core fonts-dosis
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev nlohmann-json3-dev libhiredis-dev libssl-dev libcurl4-openssl-dev redis-server nginx openssl
  xvfb xauth
  libsystemd-dev systemd dbus-daemon dbus-session-bus-common
  wrk  # load from outside the process for the service's benchmark; no test needs it
)
for group in "$@"; do
  case "$group" in
    web)
      packages+=(emscripten dpkg-dev tcl librsvg2-bin chromium)
      # A node.js from elsewhere brings its own npm; Debian's goes with Debian's node.
      command -v npm >/dev/null || packages+=(npm)
      ;;
    android) packages+=(aapt zipalign apksigner android-framework-res libsmali-java dexdump default-jdk-headless unzip) ;;
    *) echo "install-deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Another checkout may be installing at the same moment: wait for apt's lock.
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
