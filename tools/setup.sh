#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds.
# Usage: tools/setup.sh BUILD_DIR [extra packages...] -- [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
packages=(g++ cmake make pkg-config qt6-base-dev libgl-dev libegl-dev libjpeg-dev libgif-dev libwebp-dev
  libtiff-dev libpng-dev libtomlplusplus-dev help2man
  qt6-translations-l10n qt6-image-formats-plugins fonts-ipafont-gothic)
while (($#)) && [ "$1" != "--" ]; do packages+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift

. "$root/tools/packages.sh"
need_packages "${packages[@]}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" -j"$(nproc)"
