#!/usr/bin/env bash
# pixanta-measure over 200 generated 4 MP JPEGs, in files per second, against
# (a) numpy + PIL on every core and (b) decoding alone with djpeg in parallel
# (the decode bound), interleaved round by round, and its peak memory.
# Usage: bench/bench_batch.sh [build-dir] [jobs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
jobs=${2:-$(nproc)}
. "$here/../tools/packages.sh"
need_packages python3-numpy python3-pil libjpeg-turbo-progs imagemagick time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 2310x1732 plasma:fractal -blur 0x2 "$work/seed.ppm"
for i in $(seq -w 1 200); do
  convert "$work/seed.ppm" -roll +$((10#$i * 37))+$((10#$i * 11)) -quality 90 "$work/p$i.jpg"
done
rm "$work/seed.ppm"
files=("$work"/p*.jpg)
n=${#files[@]}
now() { date +%s.%N; }
rate() { echo "scale=1; $n / ($2 - $1)" | bc; }
echo "$n JPEGs of 4 MP, $jobs jobs; files per second, rounds interleaved"
for round in 1 2 3; do
  t0=$(now)
  /usr/bin/time -f "%M" -o "$work/mem" "$build/pixanta-measure" --quiet --jobs "$jobs" --range 200-255 \
    "$work" >"$work/ours.csv"
  t1=$(now)
  /usr/bin/python3 "$here/batch_reference.py" "$jobs" "${files[@]}" >"$work/theirs.txt"
  t2=$(now)
  printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c 'djpeg "$1" >/dev/null' _ {}
  t3=$(now)
  ours=$(rate "$t0" "$t1"); py=$(rate "$t1" "$t2"); dj=$(rate "$t2" "$t3")
  echo "round $round: pixanta-measure $ours, numpy+PIL $py ($(echo "scale=2; $ours / $py" | bc)x), djpeg alone $dj (decode bound: $(echo "scale=2; $dj / $ours" | bc)x ours); peak $(( $(cat "$work/mem") / 1024 )) MB"
done
# The same counts as the reference.
tail -n +2 "$work/ours.csv" | cut -d, -f1,7,8 | tr , ' ' | sort >"$work/a"
sort "$work/theirs.txt" >"$work/b"
if cmp -s "$work/a" "$work/b"; then echo "counts agree with numpy+PIL on all $n files"; else echo "counts differ from numpy+PIL"; fi
