#!/usr/bin/env bash
# Builds the browser version and serves it on http://127.0.0.1:8080/.
#   web.sh [--lan] [--port P]   --lan: serve to the local network too (all interfaces)
# Installing the game and its offline start need a secure context: localhost (on a phone, for
# example through USB port forwarding) or HTTPS hosting.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
host=127.0.0.1
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --lan) host=0.0.0.0 ;;
    --port) port="$2"; shift ;;
    *) echo "usage: web.sh [--lan] [--port P]" >&2; exit 2 ;;
  esac
  shift
done
"$root/scripts/install-deps.sh" web
site="$("$root/scripts/web-build.sh")"
exec node "$root/web/serve.mjs" "$site" --host "$host" --port "$port"
