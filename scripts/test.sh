#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, runs every test
# for three seeds of the test scenes: $GULPO_TEST_SEED (default 7) and the two after it, then
# builds the browser version and runs its test in headless Chromium.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" web android
cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DGULPO_SANITIZE=ON >/dev/null
cmake --build "$root/build/test" -j "$(nproc)"
# The browser's clips too: the loudness test checks every rendered clip, and a stale set from an
# older renderer would fail it.
cmake --build "$root/build/test" -j "$(nproc)" --target gulpo_web_clips
(
  cd "$root/build/test"
  first="${GULPO_TEST_SEED:-7}"
  if ! [[ "$first" =~ ^[0-9]+$ ]] || [ "${#first}" -gt 18 ]; then
    echo "GULPO_TEST_SEED must be a whole number, not '$first'" >&2
    exit 2
  fi
  for seed in "$first" $((first + 1)) $((first + 2)); do
    echo "== tests with seed $seed"
    GULPO_TEST_SEED="$seed" ctest --output-on-failure -j "$(nproc)"
  done
)
# The browser version, built with this build's clip renderer, in headless Chromium.
"$root/scripts/web-test.sh" "$root/build/test"
# The Android package around it: built, signature and contents checked (no device here).
"$root/scripts/android.sh" --site "$root/build/web/site"
