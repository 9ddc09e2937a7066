#!/usr/bin/env bash
# Builds Pixanta with its tests (installing what is missing) and runs them.
# PIXANTA_BUILD names the build folder; arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PIXANTA_BUILD:-$root/build}
"$root/tools/setup.sh" "$build" xvfb xauth xdotool xclip imagemagick libjpeg-turbo-progs python3 python3-pil parallel -- -DPIXANTA_TESTS=ON -DPIXANTA_BENCH=ON "$@"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
