#!/usr/bin/env bash
# Many regions of one picture against one region of it: pixanta-measure on a 12 MP
# PNG with a region file of 1, 1,000 and 10,000 rectangles tiling it, rounds
# interleaved. The tiles hold the same pixels as the one region, so the count is the
# same work; what grows is the regions' sets and their rows. Prints each time as a
# ratio to the one region's, and 10,000 regions' to 1,000's (10x when the cost of a
# row stays the same however many there are).
# Usage: bench/bench_regions.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
. "$here/../tools/packages.sh"
need_packages imagemagick bc python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }

convert -size 4000x3000 plasma:fractal -blur 0x2 "$work/field.png"
# tiles COLS ROWS: a region file of COLS x ROWS rectangles over the 4000 x 3000 picture
tiles() {
  python3 - "$1" "$2" >"$work/tiles-$(($1 * $2)).csv" <<'EOF'
import sys
cols, rows = int(sys.argv[1]), int(sys.argv[2])
print("name,shape")
for r in range(rows):
    for c in range(cols):
        x0, x1 = 4000 * c // cols, 4000 * (c + 1) // cols
        y0, y1 = 3000 * r // rows, 3000 * (r + 1) // rows
        print(f'r{r}c{c},"{x0},{y0},{x1},{y1}"')
EOF
}
tiles 1 1
tiles 40 25
tiles 125 80

run() { # run N: seconds for the file of N regions
  local t0 t1
  t0=$(now)
  "$build/pixanta-measure" --quiet --rule canopeo --regions "$work/tiles-$1.csv" "$work/field.png" \
    >"$work/out-$1.csv"
  t1=$(now)
  echo "$t1 - $t0" | bc
}
echo "12 MP PNG, rule canopeo; seconds (ratio to 1 region)"
for round in 1 2 3; do
  one=$(run 1)
  thousand=$(run 1000)
  many=$(run 10000)
  rows=$(($(wc -l <"$work/out-10000.csv") - 1))
  echo "  round $round: 1 region $one s; 1,000 regions $thousand s ($(echo "scale=2; $thousand / $one" | bc)x);" \
    "10,000 regions ($rows rows) $many s ($(echo "scale=2; $many / $one" | bc)x," \
    "$(echo "scale=2; $many / $thousand" | bc)x the 1,000's)"
done
