#!/usr/bin/env bash
# The user's main job in the real program, in a real X server, driven from outside
# by xdotool and judged by screenshots.
# Usage: run_e2e.sh PIXANTA_BINARY SHOT_DIR DRAG_SOURCE_BINARY CODED_PHOTO_BINARY
# With PIXANTA_README_SHOTS set to a folder, the window at the start, after the
# first scan, with a fitted photo, with leaves measured region by region and with
# a leaf measured in cm² are saved there as screenshot.png, screenshot-scan.png,
# screenshot-fitted.png, screenshot-regions.png and screenshot-areas.png, and
# 「測定結果」 of a dropped folder as screenshot-results.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
shots=$2
drag_source=${3:-}
coded_photo=$4
. "$here/common.sh"

# The test's own picture: blue 250 in a band and a block, blue 100 elsewhere.
pic="$work/known colours.bmp"
convert -size 200x150 xc:'rgb(30,60,100)' \
  -fill 'rgb(10,20,250)' -draw 'rectangle 0,0 59,149' -draw 'rectangle 120,40 169,99' \
  -fill 'rgb(200,200,240)' -draw 'rectangle 70,0 79,29' \
  -type TrueColor "BMP3:$pic"
# In range (blue 240..255) over the whole picture and inside a rectangle, from the file.
histogram() { # image -> lines "count red green blue"
  convert "$1" -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+): *\( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4/'
}
in_range() { # x0 y0 x1 y1 (half-open)
  convert "$pic" -crop "$(($3 - $1))x$(($4 - $2))+$1+$2" +repage "$work/crop.bmp"
  histogram "$work/crop.bmp" | awk '$4 >= 240 { s += $1 } END { print s + 0 }'
}
count_colour() { # image red green blue -> pixels of exactly that colour
  histogram "$1" | awk -v r="$2" -v g="$3" -v b="$4" '$2 == r && $3 == g && $4 == b { s += $1 } END { print s + 0 }'
}

"$binary" >"$work/app.log" 2>&1 &
app=$!

step="1 find the window"
wid=$(timeout 30 xdotool search --sync --limit 1 --name '^Pixanta$') || fail "no window called Pixanta"
geometry=$(xdotool getwindowgeometry --shell "$wid")
eval "$geometry"
[ "$WIDTH" = 609 ] && [ "$HEIGHT" = 421 ] || fail "inner size ${WIDTH}x${HEIGHT}, not 609x421"
shot() { settle; alive; import -window "$wid" "$shots/$1.png"; }
# The clipboard's text, and copy KEYS: the keys pressed over a clipboard that held
# another text, waited for until it holds theirs.
clipboard() { timeout 10 xclip -selection clipboard -o 2>/dev/null || true; }
holds() { [ "$(clipboard)" = "$1" ]; }
copy_arrived() { local t; t=$(clipboard); [ -n "$t" ] && [ "$t" != "e2e: not copied yet" ]; }
copy() {
  printf 'e2e: not copied yet' | xclip -selection clipboard
  wait_for 20 "the clipboard to be emptied" holds "e2e: not copied yet"
  settle
  xdotool key "$1"
  wait_for 20 "the text copied by $1" copy_arrived
}
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
gone() { ! shown "$1"; }
at() { xdotool mousemove --window "$wid" "$1" "$2"; }
click() { at "$1" "$2"; xdotool click 1; }
# answer_dialog KEYS...: waits for 「開く」's dialog, sends the keys, waits for it to go.
answer_dialog() {
  local dialog
  dialog=$(timeout 20 xdotool search --sync --limit 1 --onlyvisible --name '^開く$' 2>/dev/null || true)
  [ -n "$dialog" ] || fail "no file dialog"
  xdotool windowfocus --sync "$dialog" || true
  settle
  "$@"
  wait_for 30 "the file dialog to close" gone '^開く$'
  xdotool windowfocus --sync "$wid" || true
}
# rectangle_marks LABEL: in $work/area.png (picture pixels), every in-range pixel of
# the rectangle 40..139 x 20..79 is yellow, those under the band's left edge included
# (shown there xor white: yellow becomes blue).
rectangle_marks() {
  convert "$work/area.png" -crop 98x58+41+21 +repage "$work/inner.png"
  local got want edge
  got=$(count_colour "$work/inner.png" 255 255 0)
  want=$(in_range 41 21 139 79)
  [ "$got" = "$want" ] || fail "${1}yellow inside $got, in-range pixels $want"
  convert "$work/area.png" -crop 1x60+40+20 +repage "$work/edge.png"
  edge=$(( $(count_colour "$work/edge.png" 255 255 0) + $(count_colour "$work/edge.png" 0 0 255) ))
  want=$(in_range 40 20 41 80)
  [ "$edge" = "$want" ] || fail "${1}marked under the band's left edge $edge, in-range pixels $want"
}
# The dialog takes Return once it knows the typed file (its folder is read on a
# thread of its own): before that, 「開く」 is off and Return does nothing.
type_path() { xdotool type --delay 10 "$1"; settle; xdotool key Return; }
# help_lines SHOT X Y W H: the help box at logical X,Y,W,H in a screenshot at $scale;
# prints the first row with ink (in logical pixels from the box's top) and the lines,
# one em (13 px) each from the top margin, with ink in their middle, e.g. "1 0 2 3".
help_lines() {
  local s=$scale
  convert "$1" -crop "$(($4 * s))x$(($5 * s))+$(($2 * s))+$(($3 * s))" +repage -colorspace Gray \
    -threshold 50% -negate -scale "1x$(($5 * s))!" -depth 8 txt:- |
    awk -v s="$s" -v h="$(($5 * s))" -F'[ ,:()]+' 'NR > 1 { ink[$2] = ($4 > 0) } END {
      first = -1
      for (y = 0; y < h; y++) if (ink[y] && first < 0) first = y
      out = int(first / s)
      for (i = 0; s * (1 + 13 * i + 9) <= h; i++) {
        on = 0
        for (y = s * (1 + 13 * i + 4); y < s * (1 + 13 * i + 9); y++) if (ink[y]) on = 1
        if (on) out = out " " i
      }
      print out }'
}
# texts_in_their_boxes LABEL SHOT SWAPPED: every help text and the graph's label
# stands at its laid-out place, in as many lines as laid out, none cut off below.
texts_in_their_boxes() {
  local box want got first
  local -a boxes=("txt1(1) 400 24 201 123|0 2 3 4 5 6 7 8" "txt1(2) 400 160 201 145|0 1 2 3 4 5 6 7 8"
    "lbl4 19 30 81 66|0 1 2 3") # a label has no margin: its box from a pixel above
  if [ "$3" = swapped ]; then boxes+=("txt1(0) 208 320 361 94|0 2 3 4 5 6")
  else boxes+=("txt1(0) 208 320 361 94|0 1 2 3 4 5" "txt1(3) 112 296 49 107|0 1 2 3 4 5"); fi
  for box in "${boxes[@]}"; do
    want=${box#*|}; box=${box%|*}
    # shellcheck disable=SC2086
    got=$(help_lines "$2" ${box#* })
    first=${got%% *}
    [ "${got#* }" = "$want" ] || fail "$1: ${box%% *} shows ink on lines ${got#* }, not $want"
    [ "$first" -ge 1 ] && [ "$first" -le 3 ] || fail "$1: ${box%% *}'s first ink row $first, not 1 to 3 below its top"
  done
}
xdotool windowfocus --sync "$wid" || true
shot 1-start
step="1a the help texts in their boxes"
scale=1
texts_in_their_boxes "at the start" "$shots/1-start.png" ""
step="1b 「戻」 and back: the texts keep their boxes"
click 91 301
at 400 400
shot 1-swapped
texts_in_their_boxes "after 「戻」" "$shots/1-swapped.png" swapped
click 91 301

step="2 help texts disappear"
click 450 60
shot 2-help-hidden
# Where the four help texts stood, only the window's light green is left.
for box in 201x123+400+24 201x145+400+160 361x94+208+320 49x80+112+320; do
  convert "$shots/2-help-hidden.png" -crop "$box" +repage "$work/box.png"
  total=$(( $(echo "${box%%+*}" | tr x '*') ))
  green=$(count_colour "$work/box.png" 192 255 192)
  [ "$green" = "$total" ] || fail "help text area $box still shows text ($green of $total green)"
done

step="3 open the picture through the file dialog"
click 26 324 # 「開く」
answer_dialog type_path "$pic"
shot 3-opened
convert "$shots/3-opened.png" -crop 200x150+122+15 +repage "$work/area.png"
[ "$(count_colour "$work/area.png" 10 20 250)" -gt 10000 ] || fail "the picture is not in the work area"

step="4 blue channel, range 240-255 by keyboard, marks, scan"
click 26 211                # the blue channel
click 53 149                # the lower slider takes the focus (a click in its track moves it by 10)
xdotool key Home
for _ in $(seq 24); do xdotool key Page_Down; done  # 0 -> 240
xdotool key Tab End         # the upper slider: 255
click 94 256                # the check box
click 51 257                # 「スキャン」
at 400 400
shot 4-scanned
if [ -n "${PIXANTA_README_SHOTS:-}" ]; then
  cp "$shots/1-start.png" "$PIXANTA_README_SHOTS/screenshot.png"
  cp "$shots/4-scanned.png" "$PIXANTA_README_SHOTS/screenshot-scan.png"
fi
convert "$shots/4-scanned.png" -crop 200x150+122+15 +repage "$work/area.png"
want=$(in_range 0 0 200 150)
got=$(count_colour "$work/area.png" 255 255 0)
[ "$got" = "$want" ] || fail "yellow pixels $got, in-range pixels $want"

step="5 a Shift+drag rectangle, scan again"
at $((122 + 40)) $((15 + 20))
xdotool keydown shift mousedown 1
for x in 60 90 120 140; do at $((122 + x)) $((15 + x / 2 + 10)); settle; done
xdotool mouseup 1 keyup shift
click 51 257
at 400 400
shot 5-rectangle
convert "$shots/5-rectangle.png" -crop 200x150+122+15 +repage "$work/area.png"
got=$(count_colour "$work/area.png" 255 255 0)
convert "$work/area.png" -fill black -draw 'rectangle 40,20 139,79' "$work/outside.png"
outside=$(count_colour "$work/outside.png" 255 255 0)
[ "$outside" = 0 ] || fail "$outside yellow pixels outside the rectangle"
# The band is drawn over the picture, never in it: every in-range pixel is marked,
# those under its left edge included (shown there xor white: yellow becomes blue).
rectangle_marks ""

step="6 a pen stroke of thickness 5, taken back with Shift+click"
click $((122 + 100)) $((15 + 140)) # a plain press: marks and band go
at 400 400
shot 6-before
convert "$shots/6-before.png" -crop 200x150+122+15 +repage "$work/before.png"
[ "$(count_colour "$work/before.png" 255 255 0)" = 0 ] || fail "the plain press left marks"
click 47 305                # the thickness slider
xdotool key Home
for _ in $(seq 5); do xdotool key Right; done
at $((122 + 150)) $((15 + 110))
xdotool mousedown 1
for x in 155 165 175 185; do at $((122 + x)) $((15 + 120)); settle; done
xdotool mouseup 1
at 400 400
shot 6-stroke
convert "$shots/6-stroke.png" -crop 200x150+122+15 +repage "$work/stroke.png"
white=$(count_colour "$work/stroke.png" 255 255 255)
[ "$white" -gt 100 ] || fail "the stroke painted only $white white pixels"
at $((122 + 20)) $((15 + 130))
xdotool keydown shift click 1 keyup shift
at 400 400
shot 6-undone
convert "$shots/6-undone.png" -crop 200x150+122+15 +repage "$work/undone.png"
[ "$(compare -metric AE "$work/before.png" "$work/undone.png" null: 2>&1)" = 0 ] ||
  fail "the Shift+click did not bring back the look before the stroke"

step="7 a cancelled dialog and a zoom"
click 26 324 # 「開く」
answer_dialog xdotool key Escape
click 68 326 # 「大」
at 400 400
shot 7-zoomed
convert "$shots/7-zoomed.png" -crop 220x165+122+15 +repage "$work/area.png"
[ "$(count_colour "$work/area.png" 10 20 250)" -gt 12000 ] || fail "the picture was not enlarged"

step="8 the end button"
click 47 345 # 「終了」
status=0
ended() { ! kill -0 "$app" 2>/dev/null; }
wait_for 30 "the program to end" ended
wait "$app" || status=$?
app=""
[ "$status" = 0 ] || fail "the program ended with status $status"

step="9 nothing written"
nothing_written

step="10 at screen scale 2, the pointer on its pixel"
# Each picture pixel is 2 x 2 device pixels; odd device positions lie in the second
# half of a pixel, where rounding would reach the next one.
QT_SCALE_FACTOR=2 "$binary" >"$work/app2.log" 2>&1 &
app=$!
wid=$(timeout 30 xdotool search --sync --limit 1 --name '^Pixanta$') || fail "no window at scale 2"
xdotool windowfocus --sync "$wid" || true
settle
scale=2
shot 10-start
texts_in_their_boxes "scale 2, at the start" "$shots/10-start.png" ""
click 182 602 # 「戻」
at 1100 800
shot 10-swapped
texts_in_their_boxes "scale 2, after 「戻」" "$shots/10-swapped.png" swapped
click 182 602 # 「戻」 again: the map is back
click 900 120 # the help texts go
click 52 648 # 「開く」
answer_dialog type_path "$pic"
click 52 422                # the blue channel
click 106 298               # the lower slider
xdotool key Home
for _ in $(seq 24); do xdotool key Page_Down; done
xdotool key Tab End
click 188 512               # the check box
# Shift+drag from picture (40.5, 20.5) to (140.5, 80.5): the rectangle is 40..139 x 20..79.
device() { echo $((2 * (122 + $1) + 1)) $((2 * (15 + $2) + 1)); } # picture pixel -> device
at $(device 40 20)
xdotool keydown shift mousedown 1
for p in "60 35" "100 60" "140 80"; do at $(device $p); settle; done
xdotool mouseup 1 keyup shift
click 102 514               # 「スキャン」
at 800 800
shot 10-scale2
convert "$shots/10-scale2.png" -crop 400x300+244+30 +repage -sample 50% "$work/area.png"
rectangle_marks "scale 2: "
convert "$work/area.png" -crop 1x40+140+40 +repage "$work/after.png"
[ "$(count_colour "$work/after.png" 255 255 0)" = 0 ] || fail "scale 2: the rectangle reaches column 140"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""
nothing_written

# A 4000x3000 photo of known colours: blue 250 blocks of 300x240 on a 500x375 grid
# (from x 100 and y 60), blue 100 between them.
big="$work/photo 4000x3000.png"
draw=()
for i in $(seq 0 7); do for j in $(seq 0 7); do
  draw+=(-draw "rectangle $((500 * i + 100)),$((375 * j + 60)) $((500 * i + 399)),$((375 * j + 299))")
done; done
convert -size 4000x3000 xc:'rgb(30,60,100)' -fill 'rgb(10,20,250)' "${draw[@]}" -type TrueColor "PNG24:$big"
# Fitted in the 485x404 room inside the box's border, the view scale is 485/4000,
# 97/800 reduced, drawn at the device pixels of screen scale f (97 f / 800 there).
# A device pixel shows the mean of the picture pixels whose centres lie in it:
# device pixel d starts at picture pixel ceil((1600 d - 97 f) / (194 f)).
first() { # d f: sets $first, without a subshell (it runs for every device pixel)
  local n=$((1600 * $1 - 97 * $2)) m=$((194 * $2))
  ((n <= 0)) && first=0 || first=$(((n + m - 1) / m))
}
inside() { # a b f: device pixels whose picture pixels all lie in [a, b)
  local d n=0 s e
  for ((d = 0; d < 485 * $3; d++)); do
    first $d $3; s=$first; first $((d + 1)) $3; e=$first
    ((s >= $1 && e <= $2 && e > s)) && n=$((n + 1))
  done
  echo $n
}
# dropped_tiff SCALE: a TIFF of the known colours, dragged from another program and
# dropped on the work area, opens there at 100 % (the view is not a fitted series).
tif="$work/known colours.tif"
convert "$pic" -type TrueColor "TIFF:$tif"
# drag_onto SCALE PATH: PATH dragged from another program onto the work area at
# SCALE; $source_app is that program, left for the caller to end.
drag_onto() {
  QT_SCALE_FACTOR=1 "$drag_source" "$2" >"$work/drag.log" 2>&1 &
  source_app=$!
  timeout 20 xdotool search --sync --limit 1 --name '^drag source$' >/dev/null || fail "no drag source"
  settle "$source_app"
  xdotool mousemove 60 40 mousedown 1
  for p in "80 60" "120 120" "200 200" "300 260"; do
    xdotool mousemove --window "$wid" $(($1 * ${p% *})) $(($1 * ${p#* })); settle "$source_app"
  done
  xdotool mouseup 1
}
dropped_tiff() {
  local f=$1
  drag_onto "$f" "$tif"
  settle "$source_app" # the drop taken and the picture open
  kill "$source_app" 2>/dev/null || true
  wait "$source_app" 2>/dev/null || true
  local title; title=$(xdotool getwindowname "$wid")
  [ "$title" = "Pixanta" ] || fail "caption '$title' after the drop"
  at $((f * 400)) $((f * 400))
  shot "dropped-scale$f"
  convert "$shots/dropped-scale$f.png" -crop "$((200 * f))x$((150 * f))+$((122 * f))+$((15 * f))" +repage \
    -sample "$((100 / f))%" "$work/area.png"
  [ "$(count_colour "$work/area.png" 10 20 250)" = "$(count_colour "$pic" 10 20 250)" ] ||
    fail "the dropped TIFF is not in the work area"
}
# start_app SCALE NAME: the program at a screen scale (logging to app-NAME.log),
# its window found and focused.
start_app() {
  QT_SCALE_FACTOR=$1 "$binary" >"$work/app-$2.log" 2>&1 &
  app=$!
  wid=$(timeout 30 xdotool search --sync --limit 1 --name '^Pixanta$') || fail "no window"
  xdotool windowfocus --sync "$wid" || true
  settle
}
# fitted_photo SCALE STEP: open it, fit it, Shift+drag over its lower-right quarter
# to its far corner, scan with marks, and judge the count and the screen; then again
# with another range, the drag ending past the corner.
fitted_photo() {
  local f=$1
  step="$2 a fitted 4000x3000 photo at screen scale $f"
  start_app $f fit$f
  dev() { echo $((f * $1)) $((f * $2)); } # window pixel -> device pixel
  at $(dev 450 60); xdotool click 1 # the help texts go
  at $(dev 26 324); xdotool click 1 # 「開く」
  answer_dialog type_path "$big"
  at $(dev 26 211); xdotool click 1 # the blue channel
  at $(dev 53 149); xdotool click 1
  xdotool key Home
  for _ in $(seq 24); do xdotool key Page_Down; done
  xdotool key Tab End
  at $(dev 94 256); xdotool click 1 # marks on
  xdotool key ctrl+9
  settle
  local title; title=$(xdotool getwindowname "$wid")
  [ "$title" = "Pixanta - 12.13%" ] || fail "caption '$title' after Ctrl+9"
  # From display pixel (243, 182) of the picture to (484, 363), its far corner
  # (the picture's 3000 rows end three quarters into display row 363).
  at $(dev $((122 + 243)) $((15 + 182)))
  xdotool keydown shift mousedown 1
  for p in "300 250" "400 330" "484 363"; do at $(dev $((122 + ${p% *})) $((15 + ${p#* }))); settle; done
  xdotool mouseup 1 keyup shift
  at $(dev 51 257); xdotool click 1 # 「スキャン」
  at $(dev 400 400)
  copy ctrl+c
  shot "fit-scale$f"
  if [ -n "${PIXANTA_README_SHOTS:-}" ] && [ "$f" = 1 ]; then
    cp "$shots/fit-scale1.png" "$PIXANTA_README_SHOTS/screenshot-fitted.png"
  fi
  # The box's sunken border: each of its two rings whole at this scale.
  convert "$shots/fit-scale$f.png" -crop "1x$((2 * f))+$((300 * f))+$((13 * f))" +repage "$work/border.png"
  [ "$(count_colour "$work/border.png" 160 160 160)" = "$f" ] &&
    [ "$(count_colour "$work/border.png" 105 105 105)" = "$f" ] || fail "the box's border is not whole"
  # The rectangle from the pointer's picture pixels, floor(display * 800 / 97); the
  # last shown pixel stands for the picture's far edges.
  local x0=$((243 * 800 / 97)) y0=$((182 * 800 / 97)) x1=4000 y1=3000
  local row; row=$(clipboard | sed -n 2p)
  local rect kazu ten
  rect=$(echo "$row" | cut -f7); kazu=$(echo "$row" | cut -f8); ten=$(echo "$row" | cut -f9)
  [ "$rect" = "$x0,$y0,$x1,$y1" ] || fail "rectangle $rect, not $x0,$y0,$x1,$y1"
  [ "$ten" = $(((x1 - x0) * (y1 - y0))) ] || fail "total $ten"
  # Blocks from x 2100 and y 1560 lie wholly inside it: 4 x 4 of 300 x 240.
  [ "$kazu" = $((16 * 300 * 240)) ] || fail "in range $kazu, not $((16 * 300 * 240))"
  local cols=0 rows=0 i
  for i in 4 5 6 7; do
    cols=$((cols + $(inside $((500 * i + 100)) $((500 * i + 400)) "$f")))
    rows=$((rows + $(inside $((375 * i + 60)) $((375 * i + 300)) "$f")))
  done
  convert "$shots/fit-scale$f.png" -crop "$((485 * f))x$((364 * f))+$((122 * f))+$((15 * f))" +repage "$work/fit.png"
  local yellow; yellow=$(count_colour "$work/fit.png" 255 255 0)
  [ "$yellow" = $((cols * rows)) ] ||
    fail "yellow on the screen $yellow, device pixels wholly in range $((cols * rows))"
  # A second marked scan, range 0～120, of a rectangle dragged to past the picture's
  # corner: the same rectangle, clipped, whose background is counted, and the first
  # scan's marks are not (they were never in the picture).
  at $(dev 53 149); xdotool click 1
  xdotool key Home Tab Home
  for _ in $(seq 12); do xdotool key Page_Down; done # the upper slider: 120
  at $(dev $((122 + 243)) $((15 + 182)))
  xdotool keydown shift mousedown 1
  for p in "300 250" "420 330" "484 380" "490 400"; do at $(dev $((122 + ${p% *})) $((15 + ${p#* }))); settle; done
  xdotool mouseup 1 keyup shift
  at $(dev 51 257); xdotool click 1 # 「スキャン」
  at $(dev 400 400)
  copy ctrl+c
  shot "fit-again-scale$f"
  row=$(clipboard | sed -n 2p)
  rect=$(echo "$row" | cut -f7); kazu=$(echo "$row" | cut -f8); ten=$(echo "$row" | cut -f9)
  [ "$rect" = "$x0,$y0,$x1,$y1" ] || fail "past the corner: rectangle $rect, not $x0,$y0,$x1,$y1"
  [ "$ten" = $(((x1 - x0) * (y1 - y0))) ] || fail "past the corner: total $ten"
  [ "$kazu" = $((ten - 16 * 300 * 240)) ] || fail "second scan: in range $kazu, not $((ten - 16 * 300 * 240))"
  # On the screen, away from the band: device pixels wholly in the background are
  # yellow, those touching a block are not.
  touching() { # from to f lo0 step size: device pixels in [from, to) touching a block
    local d n=0 s e i
    for ((d = $1; d < $2; d++)); do
      first $d $3; s=$first; first $((d + 1)) $3; e=$first
      for i in 4 5 6 7; do
        ((s < $4 + $5 * i + $6 && e > $4 + $5 * i)) && { n=$((n + 1)); break; }
      done
    done
    echo $n
  }
  local tx ty
  tx=$(touching $((250 * f)) $((480 * f)) "$f" 100 500 300)
  ty=$(touching $((190 * f)) $((360 * f)) "$f" 60 375 240)
  convert "$shots/fit-again-scale$f.png" -crop "$((230 * f))x$((170 * f))+$(((122 + 250) * f))+$(((15 + 190) * f))" \
    +repage "$work/fit.png"
  yellow=$(count_colour "$work/fit.png" 255 255 0)
  [ "$yellow" = $((230 * f * 170 * f - tx * ty)) ] ||
    fail "second scan: yellow on the screen $yellow, device pixels wholly in range $((230 * f * 170 * f - tx * ty))"
  # Ctrl+0 ends the fitted series: the next picture opens at 100 %.
  [ -n "$drag_source" ] && { xdotool key ctrl+0; dropped_tiff "$f"; }
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
fitted_photo 1 11
fitted_photo 2 12
# A 4000x3000 photo whose every pixel names its place (red x mod 256, green y mod
# 256, blue 16 (x div 256) + y div 256), viewed at whole-number scales.
coded="$work/coded 4000x3000.png"
"$coded_photo" 4000 3000 "$coded" || fail "could not write the coded photo"
pixel_at() { # image x y -> "r g b"
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
    sed -nE '2s/^[^(]*\( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3/p'
}
place_of() { # "r g b" -> "x y" in the coded photo
  set -- $1
  echo $(($1 + 256 * ($3 / 16))) $(($2 + 256 * ($3 % 16)))
}
leading_run() { # image: device pixels in its first row equal to the first one
  convert "$1" -depth 8 txt:- | awk 'NR == 2 { c = $3 } NR > 1 { if ($3 != c) exit; n++ } END { print n + 0 }'
}
# view_is_exact LABEL: the screen's picture area is, pixel for pixel, the coded photo
# at the caption's scale from the place its first device pixel shows; sets px, py.
view_is_exact() {
  local title percent s n w=$((440 * f)) h=$((360 * f))
  title=$(xdotool getwindowname "$wid")
  percent=${title#Pixanta - }
  [ "$title" = Pixanta ] && percent=100%
  s=$((${percent%\%} / 100))
  [ "$percent" = "$((100 * s))%" ] || fail "$1: caption '$title', not a whole-number scale"
  n=$((s * f))
  shot "view-$f-$1"
  convert "$shots/view-$f-$1.png" -crop "${w}x$h+$((122 * f))+$((15 * f))" +repage "$work/view.png"
  read -r px py < <(place_of "$(pixel_at "$work/view.png" 0 0)")
  convert "$work/view.png" -crop "$((2 * n))x1+0+0" +repage "$work/row.png"
  convert "$work/view.png" -crop "1x$((2 * n))+0+0" +repage -rotate 90 "$work/col.png"
  local rx ry; rx=$(leading_run "$work/row.png"); ry=$(leading_run "$work/col.png")
  ((rx >= 1 && rx <= n && ry >= 1 && ry <= n)) || fail "$1: first pixel shown $rx x $ry, not within $n x $n"
  convert "$coded" -crop "$((w / n + 2))x$((h / n + 2))+$px+$py" +repage -sample "$((100 * n))%" \
    -crop "${w}x$h+$((n - rx))+$((n - ry))" +repage "$work/expected.png"
  local diff; diff=$(compare -metric AE "$work/view.png" "$work/expected.png" null: 2>&1 || true)
  [ "$diff" = 0 ] || fail "$1: the screen differs from the photo at $percent from ($px, $py) in $diff device pixels"
}
# pointer_agrees LABEL X Y: a Shift+drag from window point (X, Y) starts its rectangle
# at the picture pixel the last shot shows there.
pointer_agrees() {
  local x=$2 y=$3 shown rect
  shown=$(place_of "$(pixel_at "$shots/view-$f-$1.png" $((f * x)) $((f * y)))")
  at $((f * x)) $((f * y))
  xdotool keydown shift mousedown 1
  at $((f * (x + 4))) $((f * (y + 4))); settle
  at $((f * (x + 8))) $((f * (y + 8)))
  xdotool mouseup 1 keyup shift
  at $((f * 51)) $((f * 257)); xdotool click 1 # 「スキャン」
  copy ctrl+c
  rect=$(clipboard | sed -n 2p | cut -f7)
  [ "${rect%,*,*}" = "${shown/ /,}" ] || fail "$1: the rectangle starts at ${rect%,*,*}, the screen shows ${shown/ /,} there"
  at $((f * x)) $((f * y)); xdotool click 1 # a plain press: the band goes
}
# thumb_centre SHOT: the middle of the horizontal bar's thumb, in device pixels: the
# longest run along the bar of the face colour of its left arrow button.
thumb_centre() {
  convert "$shots/view-$f-$1.png" -crop "$((489 * f))x1+$((120 * f))+$((413 * f))" +repage -depth 8 txt:- |
    awk -v face=$((3 * f - 1)) 'NR > 1 { split($1, p, ","); x = p[1] + 0
      if (x == face) c = $3
      if (x > face && $3 == c) n++; else { if (n > best) { best = n; at = x - n / 2 }; n = 0 } }
      END { print int(at) + '"$((120 * f))"' }'
}
# swatch_agrees LABEL X Y: with the pointer resting at window point (X, Y), the colour
# swatch of the last shot shows the picture pixel the screen shows under the pointer.
swatch_agrees() {
  local shown swatch
  shown=$(place_of "$(pixel_at "$shots/view-$f-$1.png" $((f * $2)) $((f * $3)))")
  swatch=$(place_of "$(pixel_at "$shots/view-$f-$1.png" $((f * 58)) $((f * 226)))")
  [ "$swatch" = "$shown" ] || fail "$1: the swatch shows pixel ($swatch), the pointer rests on ($shown)"
}
# coded_view SCALE STEP: every change of scale or origin shows what the bars and the
# pointer describe.
coded_view() {
  f=$1
  step="$2 the view follows every step at screen scale $f"
  start_app $f view$f
  at $((f * 26)) $((f * 324)); xdotool click 1 # 「開く」
  answer_dialog type_path "$coded"
  at $((f * 400)) $((f * 400))
  view_is_exact opened
  [ "$px $py" = "0 0" ] || fail "opened at ($px, $py)"
  pointer_agrees opened 300 200
  local x0=$px y0=$py
  for k in in1 in2 out; do
    [ $k = out ] && xdotool key ctrl+minus || xdotool key ctrl+plus
    view_is_exact "zoom-$k"
    [ $k = in1 ] && swatch_agrees "zoom-$k" 300 200 || swatch_agrees "zoom-$k" 250 150
    pointer_agrees "zoom-$k" 250 150
  done
  x0=$px y0=$py
  at $((f * 300)) $((f * 200))
  xdotool click 5 click 5 click 5 # the wheel, three notches down
  view_is_exact wheel
  swatch_agrees wheel 300 200
  ((py > y0 && px == x0)) || fail "the wheel moved the view from ($x0, $y0) to ($px, $py)"
  pointer_agrees wheel 300 200
  x0=$px y0=$py
  local c; c=$(thumb_centre wheel)
  xdotool mousemove --window "$wid" "$c" $((f * 413)) mousedown 1
  for d in 20 50 80 100; do xdotool mousemove --window "$wid" $((c + f * d)) $((f * 413)); settle; done
  xdotool mouseup 1
  at $((f * 400)) $((f * 400))
  view_is_exact thumb
  ((px > x0 + 500 && py == y0)) || fail "the thumb drag moved the view from ($x0, $y0) to ($px, $py)"
  pointer_agrees thumb 200 300
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
# refusal_and_graph SCALE STEP: a cut JPEG is refused with a message and the picture
# shown stays; Ctrl+G fits the bars of a photo's scan and gives the standard graph
# back pixel for pixel.
refusal_and_graph() {
  local f=$1 others
  step="$2 a refusal said, and the graph's two scales, at screen scale $f"
  start_app $f refuse$f
  at $((f * 26)) $((f * 324)); xdotool click 1 # 「開く」
  answer_dialog type_path "$coded"
  view_is_exact refuse-before
  convert -size 800x600 plasma:fractal -seed 3 "$work/whole.jpg"
  head -c $(($(stat -c %s "$work/whole.jpg") / 2)) "$work/whole.jpg" >"$work/cut.jpg"
  at $((f * 26)) $((f * 324)); xdotool click 1
  answer_dialog type_path "$work/cut.jpg"
  # The message is a window of its own, titled as the main one.
  message() { xdotool search --onlyvisible --name '^Pixanta$' | grep -vx "$wid" | head -1; }
  said() { [ -n "$(message)" ]; }
  unsaid() { ! said; }
  wait_for 20 "the refusal's message (a cut JPEG refused in silence?)" said
  settle
  import -window "$(message)" "$shots/refused-$f.png"
  xdotool windowfocus --sync "$(message)" || true
  xdotool key Return
  wait_for 20 "the message to close" unsaid
  xdotool windowfocus --sync "$wid" || true
  view_is_exact refuse-after
  [ "$px $py" = "0 0" ] || fail "the refused file moved the view to ($px, $py)"
  at $((f * 51)) $((f * 257)); xdotool click 1 # 「スキャン」
  shot graph-standard-$f
  convert "$shots/graph-standard-$f.png" -crop "$((83 * f))x$((98 * f))+$((17 * f))+$((21 * f))" +repage "$work/g0.png"
  xdotool key ctrl+g
  shot graph-fitted-$f
  convert "$shots/graph-fitted-$f.png" -crop "$((83 * f))x$((98 * f))+$((17 * f))+$((21 * f))" +repage "$work/g1.png"
  [ "$(compare -metric AE "$work/g0.png" "$work/g1.png" null: 2>&1 || true)" != 0 ] ||
    fail "Ctrl+G left the graph as it was"
  xdotool key ctrl+g
  shot graph-again-$f
  convert "$shots/graph-again-$f.png" -crop "$((83 * f))x$((98 * f))+$((17 * f))+$((21 * f))" +repage "$work/g2.png"
  [ "$(compare -metric AE "$work/g0.png" "$work/g2.png" null: 2>&1 || true)" = 0 ] ||
    fail "Ctrl+G twice did not give the standard graph back"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
# leaf_with_reference SCALE STEP: a 1600x1200 photo of a leaf beside a red square
# of 4 cm2, fitted; the red channel up to 140 (half way to the paper) takes the
# leaf; 「縮尺」 (Ctrl+K) by keyboard with the reference; the copied row's area is
# the test's own count from the file times 4 cm2 over the reference's pixels, and
# the frame is on the screen.
leaf="$work/leaf with reference.png"
convert -seed 1 -size 1600x1200 xc:'rgb(240,240,232)' -fill 'rgb(40,120,40)' \
  -draw 'ellipse 700,620 430,260 0,360' -fill 'rgb(60,140,50)' -draw 'ellipse 560,560 150,90 20,300' \
  -fill 'rgb(225,30,30)' -draw 'rectangle 1260,180 1399,319' -blur 0x1.2 \
  -attenuate 0.15 +noise Gaussian -type TrueColor "PNG24:$leaf"
leaf_with_reference() {
  local f=$1
  step="$2 a leaf and its reference square in cm2 at screen scale $f"
  start_app $f leaf$f
  dev() { echo $((f * $1)) $((f * $2)); }
  at $(dev 26 324); xdotool click 1 # 「開く」
  answer_dialog type_path "$leaf"
  at $(dev 26 187); xdotool click 1 # the red channel
  at $(dev 53 149); xdotool click 1 # the lower slider: 0
  xdotool key Home Tab Home
  for _ in $(seq 14); do xdotool key Page_Down; done # the upper slider: 140
  at $(dev 94 256); xdotool click 1 # marks on
  xdotool key ctrl+9
  xdotool key ctrl+k
  local dialog
  dialog=$(timeout 20 xdotool search --sync --limit 1 --onlyvisible --name '^縮尺$' 2>/dev/null || true)
  [ -n "$dialog" ] || fail "no 「縮尺」 dialog"
  xdotool windowfocus --sync "$dialog" || true
  settle
  xdotool key Down Down Tab ctrl+a
  xdotool type --delay 10 'R > 180 and G < 135'
  xdotool key Tab ctrl+a
  xdotool type --delay 10 '4'
  xdotool key Return
  wait_for 30 "「縮尺」 to close" gone '^縮尺$'
  xdotool windowfocus --sync "$wid" || true
  at $(dev 51 257); xdotool click 1 # 「スキャン」
  at $(dev 400 400)
  copy ctrl+c
  shot "leaf-scale$f"
  if [ -n "${PIXANTA_README_SHOTS:-}" ] && [ "$f" = 1 ]; then
    cp "$shots/leaf-scale1.png" "$PIXANTA_README_SHOTS/screenshot-areas.png"
  fi
  local copied leaf_px ref_px
  copied=$(clipboard)
  column() { printf '%s\n' "$copied" | awk -F'\t' -v name="$1" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) c = i } NR == 2 { print $c }'; }
  leaf_px=$(histogram "$leaf" | awk '$2 <= 140 { s += $1 } END { print s + 0 }')
  ref_px=$(histogram "$leaf" | awk '$2 > 180 && $3 < 135 { s += $1 } END { print s + 0 }')
  [ "$(column 指定色)" = "$leaf_px" ] || fail "counted $(column 指定色), the file has $leaf_px leaf pixels"
  awk -v got="$(column 面積)" -v want="$leaf_px * 4 / $ref_px" -v l="$leaf_px" -v r="$ref_px" \
    'BEGIN { w = l * 4 / r; d = got - w; if (d < 0) d = -d; exit !(got != "" && d <= 1e-9 * w) }' ||
    fail "area $(column 面積) cm2, the test's own $leaf_px * 4 / $ref_px"
  [ "$(column 面積の単位)" = "cm²" ] || fail "unit $(column 面積の単位)"
  # The reference's frame is on the screen, in magenta, over the picture.
  [ "$(count_colour "$shots/leaf-scale$f.png" 255 0 255)" -gt $((40 * f)) ] || fail "no frame around the reference"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
# leaves_and_label STEP: three leaves and a green label on soil, 480x360 at 100 %;
# the green channel 120～200; in the regions' mode (Ctrl+E) a rectangle around
# each leaf and the label excluded with Shift, drawn with the real pointer; the
# copied rows equal pixanta-measure's for the same regions, and the third is the
# test's own count of its box less the label's.
leaves="$work/leaves and label.png"
convert -seed 2 -size 480x360 xc:'rgb(120,90,60)' -fill 'rgb(40,150,40)' \
  -draw 'ellipse 100,120 60,40 0,360' -draw 'ellipse 250,200 70,50 0,360' \
  -draw 'ellipse 390,110 55,45 0,360' -fill 'rgb(60,170,60)' -draw 'rectangle 340,230 439,289' \
  -fill black -draw 'rectangle 352,245 359,275' -draw 'rectangle 366,245 385,252' \
  -draw 'rectangle 392,245 399,275' -draw 'rectangle 406,262 428,268' -blur 0x0.8 \
  -attenuate 0.1 +noise Gaussian \
  -type TrueColor "PNG24:$leaves"
green_in() { # x0 y0 x1 y1 (half-open): pixels of green 120..200 there
  convert "$leaves" -crop "$(($3 - $1))x$(($4 - $2))+$1+$2" +repage "$work/crop.png"
  histogram "$work/crop.png" | awk '$3 >= 120 && $3 <= 200 { s += $1 } END { print s + 0 }'
}
leaves_and_label() {
  step="$1 three leaves measured one by one, the label excluded"
  start_app 1 leaves
  click 450 60 # the help texts go
  click 26 324
  answer_dialog type_path "$leaves"
  click 26 199 # the green channel
  click 53 149 # the lower slider takes the focus
  xdotool key Home
  for _ in $(seq 12); do xdotool key Page_Down; done # 120
  xdotool key Tab Home # the upper one, whose least is the lower one's 120
  for _ in $(seq 8); do xdotool key Page_Down; done # 200
  click 94 256 # marks on
  xdotool key ctrl+e
  drag() { # x0 y0 x1 y1 in picture pixels
    at $((122 + $1)) $((15 + $2)); xdotool mousedown 1
    at $((122 + ($1 + $3) / 2)) $((15 + ($2 + $4) / 2)); settle
    at $((122 + $3)) $((15 + $4)); settle; xdotool mouseup 1
  }
  drag 30 70 170 170
  drag 170 140 330 260
  drag 320 50 460 300
  xdotool keydown shift; drag 335 225 445 295; xdotool keyup shift
  local title; title=$(xdotool getwindowname "$wid")
  [ "$title" = "Pixanta - 領域を描く（Esc で終わる）" ] || fail "caption '$title' in the regions' mode"
  xdotool key Escape
  click 51 257 # 「スキャン」
  at 400 400
  copy ctrl+c
  shot regions
  if [ -n "${PIXANTA_README_SHOTS:-}" ]; then cp "$shots/regions.png" "$PIXANTA_README_SHOTS/screenshot-regions.png"; fi
  printf 'name,shape\n1,"30,70,170,170"\n2,"170,140,330,260"\n3,"320,50,460,300"\nlabel,"335,225,445,295",exclude\n' >"$work/regions.csv"
  local copied cli
  copied=$(clipboard)
  cli=$("$(dirname "$binary")/pixanta-measure" --channel green --range 120-200 --regions "$work/regions.csv" "$leaves")
  local win_rows cli_rows
  win_rows=$(printf '%s\n' "$copied" | awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; i++) { if ($i == "領域") r = i; if ($i == "指定色") k = i; if ($i == "総数") t = i } } NR > 1 { print $r, $k, $t }')
  cli_rows=$(printf '%s\n' "$cli" | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { if ($i == "region") r = i; if ($i == "count") k = i; if ($i == "total") t = i } } NR > 1 { print $r, $k, $t }')
  [ -n "$win_rows" ] && [ "$win_rows" = "$cli_rows" ] || fail "window rows '$win_rows', pixanta-measure '$cli_rows'"
  local third want
  third=$(printf '%s\n' "$win_rows" | awk '$1 == 3 { print $2 }')
  want=$(( $(green_in 320 50 460 300) - $(green_in 335 225 445 295) ))
  [ "$third" = "$want" ] || fail "leaf 3 counted $third, the test's own $want"
  [ "$(count_colour "$shots/regions.png" 0 255 255)" -gt 500 ] || fail "no region outlines on the screen"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
# folder_dropped SCALE STEP: a folder of field photos dragged from another program
# onto the window fills 「測定結果」; its Ctrl+C table is pixanta-measure's for the
# window's recipe (Ctrl+Shift+R), and a double-click opens a row's picture.
field="$work/field"
/usr/bin/python3 "$here/../../tools/field-photos.py" "$field" 12 800 600
folder_dropped() {
  local f=$1
  step="$2 a folder of 12 field photos dropped at screen scale $f"
  start_app $f folder$f
  click $((f * 26)) $((f * 199)) # the green channel
  click $((f * 53)) $((f * 149)) # the lower slider
  xdotool key Home
  for _ in $(seq 12); do xdotool key Page_Down; done # 120
  local results
  drag_onto "$f" "$field"
  results=$(timeout 20 xdotool search --sync --limit 1 --name '^測定結果 - Pixanta$') || fail "no results window"
  kill "$source_app" 2>/dev/null || true
  wait "$source_app" 2>/dev/null || true
  settle # the twelve photos measured on the program's threads
  xdotool windowactivate --sync "$results" 2>/dev/null || xdotool windowfocus --sync "$results" || true
  copy ctrl+c
  local table; table=$(clipboard)
  settle; alive; import -window "$results" "$shots/results-scale$f.png"
  if [ -n "${PIXANTA_README_SHOTS:-}" ] && [ "$f" = 1 ]; then
    cp "$shots/results-scale$f.png" "$PIXANTA_README_SHOTS/screenshot-results.png"
  fi
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true
  copy ctrl+shift+r
  clipboard >"$work/window.toml"
  local cli win_rows cli_rows
  cli=$("$(dirname "$binary")/pixanta-measure" --recipe "$work/window.toml" "$field")
  win_rows=$(printf '%s\n' "$table" | awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; i++) { if ($i == "画像") p = i; if ($i == "指定色") k = i; if ($i == "総数") t = i } } NR > 1 { print $p, $k, $t }')
  cli_rows=$(printf '%s\n' "$cli" | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { if ($i == "path") p = i; if ($i == "count") k = i; if ($i == "total") t = i } } NR > 1 { n = split($p, a, "/"); print a[n], $k, $t }')
  [ "$(printf '%s\n' "$win_rows" | wc -l)" = 12 ] || fail "the table has '$win_rows'"
  [ "$win_rows" = "$cli_rows" ] || fail "table rows '$win_rows', pixanta-measure '$cli_rows'"
  grep -q '^range = \["120-255"\]' "$work/window.toml" || fail "the copied recipe: $(cat "$work/window.toml")"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
# key_list STEP: F1 opens 「操作一覧」 as a window of its own beside the main one,
# which keeps its place and size; Esc closes it and F1 brings it back.
key_list() {
  step="$1 F1's list of keys and gestures"
  start_app 1 keys
  local before after list
  before=$(xdotool getwindowgeometry "$wid")
  xdotool key F1
  list=$(timeout 20 xdotool search --sync --limit 1 --onlyvisible --name '^操作一覧$') || fail "F1 opened no list"
  settle; alive
  after=$(xdotool getwindowgeometry "$wid")
  [ "$before" = "$after" ] || fail "the window moved or changed size: '$before', then '$after'"
  eval "$(xdotool getwindowgeometry --shell "$list")"
  local lx=$X ly=$Y lw=$WIDTH lh=$HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$lx" -ge $((X + WIDTH)) ] || [ $((lx + lw)) -le "$X" ] || [ "$ly" -ge $((Y + HEIGHT)) ] ||
    [ $((ly + lh)) -le "$Y" ] || fail "the list ${lw}x${lh}+$lx+$ly covers the window ${WIDTH}x${HEIGHT}+$X+$Y"
  import -window "$list" "$shots/key-list.png"
  xdotool windowfocus --sync "$list" || true
  xdotool key Escape
  list_gone() { ! xdotool search --onlyvisible --name '^操作一覧$' >/dev/null 2>&1; }
  wait_for 20 "Esc to close the list" list_gone
  xdotool windowfocus --sync "$wid" || true
  settle
  xdotool key F1
  timeout 20 xdotool search --sync --limit 1 --onlyvisible --name '^操作一覧$' >/dev/null || fail "F1 did not bring the list back"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
key_list 20
folder_dropped 1 18
folder_dropped 2 19
leaves_and_label 17
leaf_with_reference 1 15
leaf_with_reference 2 16
coded_view 1 13
coded_view 2 14
refusal_and_graph 1 21
refusal_and_graph 2 22
nothing_written
echo "e2e: all steps passed"
