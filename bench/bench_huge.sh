#!/usr/bin/env bash
# Pictures too large to hold, 1 gigapixel each (40000 x 25000): a JPEG, and tiled
# BigTIFFs (512 x 512 tiles, deflated with a predictor, and uncompressed), made
# from the same soft fields of colour (bench/huge_picture.py). pixanta-measure
# counts them band by band, on every core and on 2 (the process bound to two
# cores), against decoding alone: djpeg to /dev/null for the JPEG, libtiff's own
# read loop (tiffinfo -D) for the TIFFs; rounds interleaved, with each one's peak
# memory.
# Usage: bench/bench_huge.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
. "$here/../tools/packages.sh"
need_packages libjpeg-turbo-progs libtiff-tools time bc python3 python3-numpy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
w=40000 h=25000
"$here/huge_picture.py" "$w" "$h" >"$work/huge.ppm"
cjpeg -quality 85 "$work/huge.ppm" >"$work/huge.jpg"
ppm2tiff -r 64 -c none "$work/huge.ppm" "$work/flat.tif"
rm "$work/huge.ppm"
tiffcp -m 0 -8 -t -w 512 -l 512 -c zip:2 "$work/flat.tif" "$work/deflate.tif"
tiffcp -m 0 -8 -t -w 512 -l 512 "$work/flat.tif" "$work/uncompressed.tif"
rm "$work/flat.tif"
cores=$(nproc)
timed() { # label, command...: seconds and peak MB into $work/$label
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/$label" "$@" >/dev/null
}
for pic in huge.jpg deflate.tif uncompressed.tif; do
  ls -l "$work/$pic" | awk -v p="$pic" '{ printf "%s: %d MB, '"$w x $h"'\n", p, $5 / 1048576 }'
  for round in 1 2; do
    timed all "$build/pixanta-measure" --quiet --range 100-200 "$work/$pic"
    timed two taskset -c 0,1 "$build/pixanta-measure" --jobs 2 --quiet --range 100-200 "$work/$pic"
    if [[ $pic == *.jpg ]]; then
      timed ref djpeg -outfile /dev/null "$work/$pic"
    else
      timed ref tiffinfo -D "$work/$pic"
    fi
    read -r as am <"$work/all"
    read -r ts tm <"$work/two"
    read -r rs rm_ <"$work/ref"
    echo "  round $round: on $cores cores $as s ($(echo "scale=2; $rs / $as" | bc)x the decode's speed), peak $((am / 1024)) MB;" \
      "on 2 cores $ts s ($(echo "scale=2; $rs / $ts" | bc)x), peak $((tm / 1024)) MB; decoding alone $rs s, peak $((rm_ / 1024)) MB"
  done
  "$build/pixanta-measure" --quiet --range 100-200 "$work/$pic" | tail -1
done
