#!/usr/bin/env bash
# Builds the browser version, runs its tests in headless Chromium, plays it against the native
# leaderboard service, and compares its simulation with the native build's, step for step.
#   web-test.sh [NATIVE_BUILD] [--report SECONDS]   --report: also measure that long and print
#                                                    the performance figures, on a phone screen
#                                                    as it is and with the processor slowed 4x
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="$root/build/release"
report=()
while [ $# -gt 0 ]; do
  case "$1" in
    --report) report=(--report "$2"); shift ;;
    *) native="$1" ;;
  esac
  shift
done
site="$("$root/scripts/web-build.sh" "$native")"
tests="$root/tests/web"
# playwright-core from the committed lock file, into the checkout (ignored by git).
if ! [ "$tests/node_modules/.gulpo-lock" -nt "$tests/package-lock.json" ]; then
  (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
  touch "$tests/node_modules/.gulpo-lock"
fi
node "$tests/browser-test.mjs" "$site" "${report[@]}"
# A phone's manners: one download, the sound on the first touch, upright pauses, lasting saves.
node "$tests/phone-test.mjs" "$site"
# A phone (800 x 360 at 3x, the processor slowed 4x): the game's time holds at 60 steps per second.
if [ ${#report[@]} -gt 0 ]; then
  node "$tests/phone-report.mjs" "$site" --rates 1,4 --seconds "${report[1]}" --profile
  # Lighthouse's mobile audit (from the lock file, like playwright-core).
  node "$tests/lighthouse-report.mjs" "$site"
else
  node "$tests/phone-report.mjs" "$site" --rates 4 --seconds 10
fi
# The native game and service, of the same code as the page (the service accepts only its own build).
cmake --build "$native" -j "${GULPO_JOBS:-$(nproc)}" --target gulpo gulpo-leaderboard >/dev/null
# Runs flown in the page are verified by the real service, and wait for it while it is away.
node "$tests/leaderboard-test.mjs" "$site" "$native"
# The page and the service over HTTPS behind the deploy folder's nginx site; a second install
# meets the first one's record on the race-car tape.
node "$tests/https-test.mjs" "$site" "$native"
# The same scripted runs in the native build and in this one under Node.js: the same state.
node "$tests/determinism-test.mjs" "$native/gulpo" "$site"
