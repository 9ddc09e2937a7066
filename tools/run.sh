#!/usr/bin/env bash
# Builds Pixanta (installing what is missing) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PIXANTA_BUILD:-$root/build}
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || {
  echo "run.sh: no desktop session (DISPLAY or WAYLAND_DISPLAY is not set); Pixanta needs one." >&2
  exit 1
}
# A new build leaves the tests out, to be quick; one that exists keeps what it
# was configured with, so that after tools/test.sh the tests' commands still
# work from the same build/.
opts=()
[ -f "$build/CMakeCache.txt" ] || opts=(-DPIXANTA_TESTS=OFF -DPIXANTA_BENCH=OFF)
"$root/tools/setup.sh" "$build" -- "${opts[@]}"
exec "$build/pixanta"
