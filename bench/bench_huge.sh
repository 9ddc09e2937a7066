#!/usr/bin/env bash
# A picture too large to hold: a 1-gigapixel JPEG (40000 x 25000) made row by row
# with cjpeg, measured by pixanta-measure band by band, against decoding alone
# (djpeg to /dev/null), interleaved; with the peak memory of each.
# Usage: bench/bench_huge.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
. "$here/../tools/packages.sh"
need_packages libjpeg-turbo-progs time bc python3
work=$(mktemp -d)
trap "rm -rf $work" EXIT
w=40000 h=25000
# Soft bands of colour with a little noise, written as PPM rows straight into cjpeg.
/usr/bin/python3 - "$w" "$h" <<'EOF' | cjpeg -quality 85 >"$work/huge.jpg"
import math, random, sys
w, h = int(sys.argv[1]), int(sys.argv[2])
out = sys.stdout.buffer
out.write(b"P6\n%d %d\n255\n" % (w, h))
rng = random.Random(1)
cols = bytes(rng.randrange(256) for _ in range(w * 3 + 4096))
for y in range(h):
    k = (y * 7) % 4096
    out.write(cols[k:k + w * 3])
EOF
ls -l "$work/huge.jpg" | awk '{ printf "%d MB JPEG, %d x %d\n", $5 / 1048576, '"$w"', '"$h"' }'
for round in 1 2; do
  /usr/bin/time -f "%e %M" -o "$work/ours" "$build/pixanta-measure" --quiet --range 100-200 "$work/huge.jpg" >"$work/row.csv"
  /usr/bin/time -f "%e %M" -o "$work/dj" djpeg -outfile /dev/null "$work/huge.jpg"
  read -r os om <"$work/ours"
  read -r ds dm <"$work/dj"
  echo "round $round: pixanta-measure $os s, peak $((om / 1024)) MB; djpeg alone $ds s, peak $((dm / 1024)) MB: $(echo "scale=2; $ds / $os" | bc)x the decode's speed"
done
tail -1 "$work/row.csv"
