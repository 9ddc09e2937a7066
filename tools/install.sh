#!/usr/bin/env bash
# Builds Pixanta's Debian package in build/ (installing what is missing) and
# installs it with apt, which brings what it depends on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PIXANTA_BUILD:-$root/build}
# As tools/run.sh: a new build leaves the tests out, one that exists keeps them.
opts=()
[ -f "$build/CMakeCache.txt" ] || opts=(-DPIXANTA_TESTS=OFF -DPIXANTA_BENCH=OFF)
"$root/tools/setup.sh" "$build" dpkg-dev -- "${opts[@]}"
(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/pixanta_*.deb | head -n 1)
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb"
