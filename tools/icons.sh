#!/usr/bin/env bash
# Makes the menu icons (packaging/icons/NxN/pixanta.png) from assets/pixanta.ico,
# pixel for pixel: the icon is drawn at 32 x 32, so larger sizes repeat its pixels.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for size in 16 32 48 64 128 256; do
  mkdir -p "$root/packaging/icons/${size}x$size"
  filter=point
  [ "$size" -lt 32 ] && filter=box
  convert "$root/assets/pixanta.ico" -filter "$filter" -resize "${size}x$size" -strip \
    "PNG32:$root/packaging/icons/${size}x$size/pixanta.png"
done
