#!/usr/bin/env bash
# Runs the README's test command on a brand-new Debian 12, as a new user's machine would: a
# minimal bookworm made once with debootstrap and kept as a tarball, unpacked afresh for every run
# and entered with chroot. Into the copy go only the committed tree (git archive HEAD), the APT
# sources and the machine's network trust (CA certificates, npm's cafile). Inside: apt-get update,
# ./scripts/test.sh, then ./scripts/play.sh under Xvfb for a few seconds, checked to reach the
# menu. Needs root (or sudo); prints each step's time and, when one fails, its last lines.
#   fresh-debian-test.sh [--keep-log DIR]   DIR: where the steps' logs are kept (default: a temp folder)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "$(id -u)" -ne 0 ]; then exec sudo --preserve-env=XDG_CACHE_HOME,GULPO_TEST_SEED "$0" "$@"; fi

logs=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keep-log) logs="$2"; shift ;;
    *) echo "usage: fresh-debian-test.sh [--keep-log DIR]" >&2; exit 2 ;;
  esac
  shift
done

# The mirror the machine itself uses for bookworm (deb822 or one-line sources).
mirror=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  mirror="$(awk '/^URIs:/ {u=$2} /^Suites:/ && / bookworm( |$)/ {print u; exit}' "$f")"
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror="$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list)"
fi
mirror="${mirror:-http://deb.debian.org/debian}"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/gulpo-fresh-debian"
base="$cache/bookworm-minbase-$(printf '%s' "$mirror" | sha256sum | cut -c1-12).tar"
work="$root/build/fresh-debian"
mkdir -p "$cache" "$work"
copy="$(realpath "$(mktemp -d "$work/run.XXXXXX")")"
if [ -z "$logs" ]; then logs="$copy.logs"; fi
mkdir -p "$logs"

started_all=$SECONDS
step_no=0
step_pid=""
# Runs one named step with its output in a log; on failure prints the log's end and stops.
step() {
  local name="$1"; shift
  step_no=$((step_no + 1))
  local log="$logs/$step_no-${name//[^A-Za-z0-9.]/-}.log" t0=$SECONDS
  printf '== %s\n' "$name"
  local rc=0
  # A subshell outside any condition, so that set -e holds inside the step's function; in the
  # background, so that an interrupt is taken at once rather than when the step ends.
  set +e
  (set -e; "$@") >"$log" 2>&1 &
  step_pid=$!
  wait "$step_pid"
  rc=$?
  step_pid=""
  set -e
  if [ "$rc" -eq 0 ]; then
    printf '   done in %d s\n' $((SECONDS - t0))
  else
    printf '   FAILED after %d s (exit %d): %s\n   its last lines (%s):\n' $((SECONDS - t0)) "$rc" "$name" "$log"
    tail -n 40 "$log" | sed 's/^/   | /'
    exit 1
  fi
}

# Whatever still runs inside the copy (a test's server, Xvfb) is stopped before unmounting.
stop_inside() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$copy" ] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  return 0
}
# Unmounts everything under the copy, deepest first; the copy is removed only once nothing is
# mounted there, and never across into another file system (a bind-mounted /dev is the host's).
cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  [ -n "$step_pid" ] && kill -TERM "$step_pid" 2>/dev/null
  stop_inside
  sleep 0.2
  local m
  for m in $(findmnt -rn -o TARGET | grep -F "$copy/" | sort -r); do
    umount -l "$m" 2>/dev/null || true
  done
  if findmnt -rn -o TARGET | grep -qF "$copy/"; then
    echo "fresh-debian-test.sh: something is still mounted under $copy; it is left in place" >&2
  else
    rm -rf --one-file-system "$copy"
  fi
  printf '== all steps: %d s; logs in %s\n' $((SECONDS - started_all)) "$logs"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

make_base() {
  if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends debootstrap
  fi
  local tmp="$cache/base.tmp"
  rm -rf --one-file-system "$tmp"
  debootstrap --variant=minbase bookworm "$tmp" "$mirror"
  tar -C "$tmp" -cf "$base.part" .
  mv "$base.part" "$base"
  rm -rf --one-file-system "$tmp"
}
if [ -f "$base" ]; then
  echo "== base system: $base (made earlier)"
else
  step "base system (debootstrap, $mirror)" make_base
fi

unpack() {
  tar -C "$copy" -xf "$base"
  # The APT sources, as the machine has them (disabled lists stay out).
  rm -f "$copy"/etc/apt/sources.list "$copy"/etc/apt/sources.list.d/*
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$copy/etc/apt/"
  local f
  for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && cp "$f" "$copy/etc/apt/sources.list.d/"
  done
  # The machine's network trust, so the package registries answer inside.
  mkdir -p "$copy/usr/local/share/ca-certificates" "$copy/etc/ssl/certs"
  cp -r /usr/local/share/ca-certificates/. "$copy/usr/local/share/ca-certificates/" 2>/dev/null || true
  [ -f /etc/ssl/certs/ca-certificates.crt ] && cp /etc/ssl/certs/ca-certificates.crt "$copy/etc/ssl/certs/"
  local rc
  for rc in /etc/npmrc /usr/etc/npmrc; do
    if [ -f "$rc" ] && grep -q '^cafile=' "$rc"; then
      mkdir -p "$copy$(dirname "$rc")"
      grep '^cafile=' "$rc" >"$copy$rc"
    fi
  done
  cp /etc/resolv.conf "$copy/etc/resolv.conf" 2>/dev/null || true
  # The committed tree, nothing else of the checkout.
  mkdir -p "$copy/root/gulpo"
  git -C "$root" archive HEAD | tar -C "$copy/root/gulpo" -xf -
  mount -t proc proc "$copy/proc"
  mount --rbind /sys "$copy/sys" && mount --make-rslave "$copy/sys"
  mount --rbind /dev "$copy/dev" && mount --make-rslave "$copy/dev"
}
step "unpack a new copy" unpack

inside() {
  chroot "$copy" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb SSL_CERT_FILE=/etc/ssl/certs/ca-certificates.crt \
    NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt ${GULPO_TEST_SEED:+GULPO_TEST_SEED=$GULPO_TEST_SEED} \
    /bin/bash -c "cd /root/gulpo && $1"
}
step "apt-get update" inside "apt-get update"
step "./scripts/test.sh" inside "./scripts/test.sh"

# The game in a window for a while, then closed: it must have run past the opening transition
# (588 frames), shown the menu last, drawn something, and said how many frames it ran.
play_check() {
  inside "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth x11-apps"
  inside '
    set -e
    Xvfb :97 -screen 0 1280x720x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
    xvfb=$!
    trap "kill $xvfb 2>/dev/null" EXIT
    export DISPLAY=:97
    for i in $(seq 100); do [ -S /tmp/.X11-unix/X97 ] && break; sleep 0.1; done
    ./scripts/install-deps.sh
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release -j "$(nproc)" --target gulpo >/dev/null
    rm -rf /tmp/play && mkdir -p /tmp/play
    ./scripts/play.sh --data-dir /tmp/play &
    game=$!
    sleep 15
    kill -0 $game
    xwd -root -silent >/tmp/play/shot.xwd
    kill -TERM $game
    wait $game
    colours=$(tail -c 2000000 /tmp/play/shot.xwd | od -An -v -tx4 | tr -s " " "\n" | sort -u | wc -l)
    echo "screenshot: $colours distinct pixel values"
    [ "$colours" -gt 20 ] || { echo "the window is blank"; exit 1; }
    line=$(grep -o "Ran [0-9]* frames" /tmp/play/gulpo.log | tail -n 1)
    echo "${line:-no frame count in the log}"
    frames=${line//[^0-9]/}
    [ "${frames:-0}" -gt 600 ] || { echo "the game did not run past the opening to the menu"; exit 1; }
    shown=$(grep -o "name : [a-z]*" /tmp/play/gulpo.log | tail -n 1)
    [ "$shown" = "name : menu" ] || { echo "the last screen shown was not the menu (${shown:-none logged})"; exit 1; }
    tail -n 20 /tmp/play/gulpo.log
  '
}
step "./scripts/play.sh under Xvfb, to the menu" play_check
