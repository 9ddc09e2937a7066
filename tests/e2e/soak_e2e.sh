#!/usr/bin/env bash
# A seeded soak of the real program in a real X server: bursts of random gestures
# on every control (presses, drags and double-clicks with every button and Shift,
# Ctrl and Alt, keys on the sliders, zooms, scans, the swap, opens through the
# dialog and cancels). After each burst the program must be alive and go idle.
# Usage: soak_e2e.sh PIXANTA_BINARY SHOT_DIR
# PIXANTA_SOAK_SEED repeats a run; PIXANTA_SOAK_SECONDS bounds it (default 100).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
shots=$2
. "$here/common.sh"

seed=${PIXANTA_SOAK_SEED:-$(( $(date +%s) % 32768 ))}
seconds=${PIXANTA_SOAK_SECONDS:-100}
RANDOM=$seed
log="$work/gestures.log"
: >"$log"
on_failure() {
  echo "soak: seed $seed (repeat with PIXANTA_SOAK_SEED=$seed); the last gestures:"
  tail -n 40 "$log"
}
note() { echo "$*" >>"$log"; }

# Pictures to open: good ones and hostile ones.
files=("$work/good.bmp" "$work/good.jpg" "$work/cut.jpg" "$work/noise.gif" "$work/empty.bmp"
       "$work/missing.jpg" "$work/large.png")
convert -size 240x180 plasma:fractal -type TrueColor "BMP3:${files[0]}"
convert -size 320x200 gradient:blue-yellow "${files[1]}"
head -c 3000 "${files[1]}" >"${files[2]}"
head -c 5000 /dev/urandom >"${files[3]}"
: >"${files[4]}"
convert -size 2400x1800 plasma:fractal "${files[6]}" # larger than the room: scroll bars

"$binary" >"$work/app.log" 2>&1 &
app=$!
wid=$(timeout 30 xdotool search --sync --limit 1 --name '^Pixanta$') || fail "no window called Pixanta"
xdotool windowfocus --sync "$wid" || true

# Places on the window, by control (logical pixels at scale 1).
targets=(
  "450 60 help" "450 200 help" "300 350 help" "130 350 help"
  "250 150 work" "180 60 work" "380 300 work" "130 20 work"
  "58 70 graph" "58 134 ruler" "53 150 lower" "62 158 upper" "47 305 pen"
  "26 199 option" "26 211 option" "26 187 option" "30 175 option"
  "23 280 colour" "41 280 colour" "57 280 colour" "74 280 colour" "91 280 colour"
  "94 256 check" "51 257 scan" "68 326 large" "90 326 small" "91 301 swap" "26 324 open"
  "600 200 vbar" "350 414 hbar"
)
view_keys=(ctrl+plus ctrl+equal ctrl+minus ctrl+0 ctrl+9)
modifiers=("" "" "" "shift" "ctrl" "alt" "shift ctrl" "shift alt")
keys=(Home End Left Right Up Down Page_Up Page_Down Tab space)

at() { xdotool mousemove --window "$wid" $(($1 < 0 ? 0 : $1)) $(($2 < 0 ? 0 : $2)); }
with_mods() { # mods command...
  local mods=$1; shift
  for m in $mods; do xdotool keydown "$m"; done
  "$@"
  for m in $mods; do xdotool keyup "$m"; done
}

# A modal window of the program: the file dialog, or the zoom's message.
answer_modals() {
  local d
  d=$(xdotool search --onlyvisible --name '^開く$' 2>/dev/null | head -1 || true)
  if [ -n "$d" ]; then
    xdotool windowfocus --sync "$d" 2>/dev/null || true
    settle
    if ((RANDOM % 3 == 0)); then
      note "dialog: cancel"
      xdotool key Escape
    else
      local f=${files[RANDOM % ${#files[@]}]}
      note "dialog: open $f"
      xdotool type --delay 5 "$f"
      settle # the dialog knows the file: its 「開く」 is on
      xdotool key Return
    fi
    settle
  fi
  local n
  n=$(xdotool search --onlyvisible --name '^Pixanta$' 2>/dev/null | wc -l || true)
  if [ "${n:-1}" -gt 1 ]; then
    note "message: answered"
    xdotool key Return
    settle
  fi
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
}

drag_by() { # x y dx dy button: pressed, moved in four steps each taken in, released
  local s
  xdotool mousedown "$5"
  for s in 1 2 3 4; do at $(($1 + $3 * s / 4)) $(($2 + $4 * s / 4)); delivered; done
  xdotool mouseup "$5"
}

gesture() {
  local t=${targets[RANDOM % ${#targets[@]}]}
  local x y what
  read -r x y what <<<"$t"
  local mods=${modifiers[RANDOM % ${#modifiers[@]}]}
  local button=$((RANDOM % 3 + 1))
  case $((RANDOM % 8)) in
  0 | 1)
    note "click $what ($x,$y) button $button mods [$mods]"
    at "$x" "$y"; with_mods "$mods" xdotool click "$button" ;;
  2)
    local dx=$((RANDOM % 600 - 300)) dy=$((RANDOM % 400 - 200))
    note "drag $what ($x,$y) by ($dx,$dy) button $button mods [$mods]"
    at "$x" "$y"
    with_mods "$mods" drag_by "$x" "$y" "$dx" "$dy" "$button" ;;
  3)
    note "double-click $what ($x,$y) button $button mods [$mods]"
    at "$x" "$y"; with_mods "$mods" xdotool click --repeat 2 --delay 60 "$button" ;;
  4)
    local k=${keys[RANDOM % ${#keys[@]}]}
    note "keys on $what ($x,$y): $k x3 mods [$mods]"
    at "$x" "$y"; xdotool click 1
    answer_modals
    with_mods "$mods" xdotool key --delay 20 "$k" "$k" "$k" ;;
  5)
    note "hover over $what ($x,$y)"
    for s in 1 2 3; do at $((x + s * 7)) $((y + s * 3)); settle; done ;;
  6)
    local turn=$((RANDOM % 2 + 4))
    note "wheel $turn x3 over $what ($x,$y) mods [$mods]"
    at "$x" "$y"; with_mods "$mods" xdotool click --repeat 3 --delay 30 "$turn" ;;
  7)
    local k=${view_keys[RANDOM % ${#view_keys[@]}]}
    note "view key $k over $what ($x,$y)"
    at "$x" "$y"; xdotool key "$k" ;;
  esac
  answer_modals
}

# CPU ticks (1/100 s) the program used over one second.
ticks_per_second() {
  local a b
  a=$(awk '{ print $14 + $15 }' "/proc/$app/stat")
  sleep 1
  b=$(awk '{ print $14 + $15 }' "/proc/$app/stat")
  echo $((b - a))
}
# Idle is first every thread asleep, then no more than 3 ticks over a second of
# sleeping (a timer left running shows there).
goes_idle() {
  local t
  settle
  for _ in 1 2 3 4 5; do
    alive
    t=$(ticks_per_second)
    [ "$t" -le 3 ] && return 0
  done
  fail "still busy after the burst: $t ticks a second"
}

bursts=0
step="soak, seed $seed"
# First what a user does to the help texts before they are gone: drags out of them.
for t in "450 60" "450 200" "300 350" "130 350"; do
  read -r x y <<<"$t"
  note "drag out of the help text at ($x,$y)"
  at "$x" "$y"
  xdotool mousedown 1
  for s in 1 2 3 4; do at $((x + s * 250)) $((y + s * 150)); delivered; done
  xdotool mouseup 1
done
at 560 400
goes_idle
while ((SECONDS < seconds)); do
  bursts=$((bursts + 1))
  note "--- burst $bursts"
  for _ in $(seq 12); do gesture; done
  at 560 400
  goes_idle
done
import -window "$wid" "$shots/soak-end.png" || true
xdotool key Escape 2>/dev/null || true
kill "$app"
wait "$app" 2>/dev/null || true
app=""
nothing_written
echo "soak: $bursts bursts, $(grep -vc '^---' "$log") gestures, seed $seed: alive and idle after each"
