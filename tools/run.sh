#!/usr/bin/env bash
# Builds Pixanta (installing what is missing) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PIXANTA_BUILD:-$root/build}
"$root/tools/setup.sh" "$build" -- -DPIXANTA_TESTS=OFF -DPIXANTA_BENCH=OFF
exec "$build/pixanta"
