#!/usr/bin/env bash
# Builds Pixanta (installing what is missing) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PIXANTA_BUILD:-$root/build}
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || {
  echo "run.sh: no desktop session (DISPLAY or WAYLAND_DISPLAY is not set); Pixanta needs one." >&2
  exit 1
}
"$root/tools/setup.sh" "$build" -- -DPIXANTA_TESTS=OFF
exec "$build/pixanta"
