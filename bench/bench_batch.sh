#!/usr/bin/env bash
# pixanta-measure against decoding alone: djpeg started by `xargs -P N` on the same
# files and cores (the decode bound), interleaved round by round, for 12 MP and
# 2 MP photos, with the kernel time per file of each; one 12 MP file from process
# start to its row against djpeg's time for it, and start-up alone; and numpy + PIL
# on every core with the same counts.
# Usage: bench/bench_batch.sh [build-dir] [jobs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
jobs=${2:-$(nproc)}
. "$here/../tools/packages.sh"
need_packages python3-numpy python3-pil libjpeg-turbo-progs imagemagick time bc
work=$(mktemp -d)
trap "rm -rf $work" EXIT
now() { date +%s.%N; }
ratio() { echo "scale=2; $1 / $2" | bc; }

# SET W H DISTINCT LINKS: DISTINCT photo-like JPEGs, each linked LINKS times (the
# page cache holds them; every link is decoded anew).
make_set() {
  local set=$1 w=$2 h=$3 distinct=$4 links=$5
  mkdir -p "$work/$set" "$work/$set.src"
  convert -size "${w}x${h}" plasma:fractal -blur 0x2 "$work/seed.ppm"
  for i in $(seq -w 1 "$distinct"); do
    convert "$work/seed.ppm" -roll +$((10#$i * 37))+$((10#$i * 11)) -attenuate 0.2 +noise Gaussian \
      -quality 90 "$work/$set.src/s$i.jpg"
    for k in $(seq -w 1 "$links"); do ln -s "../$set.src/s$i.jpg" "$work/$set/p$i-$k.jpg"; done
  done
  rm "$work/seed.ppm"
}
make_set 12mp 4000 3000 12 10
make_set 2mp 1632 1224 30 10

# rate SET: files per second of pixanta-measure and of djpeg alone, and their
# kernel seconds per file, rounds interleaved.
run_set() {
  local set=$1 files n
  files=("$work/$set"/p*.jpg)
  n=${#files[@]}
  echo "$set: $n JPEGs, $jobs jobs; files per second (kernel ms per file)"
  for round in 1 2 3 4; do
    local t0 t1 t2 ours dj
    t0=$(now)
    /usr/bin/time -f "%S %M" -o "$work/ours.time" "$build/pixanta-measure" --quiet --jobs "$jobs" \
      --range 100-200 "$work/$set" >"$work/ours.csv"
    t1=$(now)
    printf '%s\0' "${files[@]}" |
      /usr/bin/time -f "%S" -o "$work/dj.time" xargs -0 -P "$jobs" -n 1 djpeg -outfile /dev/null
    t2=$(now)
    ours=$(echo "scale=1; $n / ($t1 - $t0)" | bc)
    dj=$(echo "scale=1; $n / ($t2 - $t1)" | bc)
    read -r osys omem <"$work/ours.time"
    echo "  round $round: pixanta-measure $ours ($(echo "scale=2; 1000 * $osys / $n" | bc) ms), djpeg $dj ($(echo "scale=2; 1000 * $(cat "$work/dj.time") / $n" | bc) ms): $(ratio "$ours" "$dj")x the decode bound; peak $((omem / 1024)) MB"
  done
}
run_set 12mp
run_set 2mp

# One 12 MP file, from process start to its row, against djpeg's time for it.
one="$work/12mp.src/s01.jpg"
for round in 1 2 3; do
  t0=$(now); "$build/pixanta-measure" --quiet "$one" >/dev/null; t1=$(now)
  djpeg -outfile /dev/null "$one"; t2=$(now)
  printf 'one 12 MP file, round %s: pixanta-measure %.1f ms, djpeg %.1f ms: %.2fx\n' "$round" \
    "$(echo "1000 * ($t1 - $t0)" | bc)" "$(echo "1000 * ($t2 - $t1)" | bc)" \
    "$(echo "scale=4; ($t1 - $t0) / ($t2 - $t1)" | bc)"
done

# Start-up alone: 20 starts that read no picture, each program's, interleaved.
for round in 1 2 3; do
  t0=$(now); for i in $(seq 20); do "$build/pixanta-measure" --version >/dev/null; done; t1=$(now)
  for i in $(seq 20); do djpeg -version 2>/dev/null; done; t2=$(now)
  printf 'start-up, round %s: pixanta-measure --version %.1f ms, djpeg -version %.1f ms\n' "$round" \
    "$(echo "50 * ($t1 - $t0)" | bc)" "$(echo "50 * ($t2 - $t1)" | bc)"
done

# numpy + PIL on every core, and the same counts.
files=("$work/2mp"/p*.jpg)
t0=$(now)
/usr/bin/python3 "$here/batch_reference.py" "$jobs" "${files[@]}" >"$work/theirs.txt"
t1=$(now)
"$build/pixanta-measure" --quiet --jobs "$jobs" --range 100-200 "$work/2mp" >"$work/ours.csv"
echo "numpy + PIL, 2 MP: $(echo "scale=1; ${#files[@]} / ($t1 - $t0)" | bc) files/s"
tail -n +2 "$work/ours.csv" | cut -d, -f1,7,8 | tr , ' ' | sort >"$work/a"
sort "$work/theirs.txt" >"$work/b"
if cmp -s "$work/a" "$work/b"; then echo "counts agree with numpy+PIL on all ${#files[@]} files"; else echo "counts differ from numpy+PIL"; fi
