# Sourced by the real-window tests: a private X server, a work folder, a clean end.
# Expects $here, $shots; sets $work, $DISPLAY; the caller sets $app and $step.
. "$here/../../tools/packages.sh"
need_packages xvfb xauth xdotool xclip imagemagick fonts-ipafont-gothic

rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d)
step="start"
app=""
xvfb=""
cleanup() {
  local rc=$?
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  if [ $rc -ne 0 ]; then
    declare -F on_failure >/dev/null && on_failure
    # What the server and the programs said: a lost display shows here.
    if [ -n "$xvfb" ] && ! kill -0 "$xvfb" 2>/dev/null; then
      local s=0
      wait "$xvfb" || s=$?
      echo "e2e: the X server ${DISPLAY:-} is gone (status $s)"
      xvfb=""
    fi
    for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- ${log##*/}"; tail -n 20 "$log"; }; done
  fi
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
  if [ $rc -ne 0 ]; then
    echo "e2e: FAILED at step: $step (screenshots in $shots)"
  else
    [ -n "${PIXANTA_E2E_KEEP:-}" ] || rm -rf "$shots"
  fi
  exit $rc
}
trap cleanup EXIT
fail() { echo "e2e: $*"; exit 1; }
alive() { kill -0 "$app" 2>/dev/null || fail "the program is gone"; }

# wait_for SECONDS WHAT COMMAND...: COMMAND again and again until it succeeds; a
# failure naming WHAT once SECONDS have gone by.
wait_for() {
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || fail "waited $limit s for $what"
    sleep 0.05
  done
}
# asleep PID...: every thread of each is sleeping, none running or runnable (a
# process that is gone counts as asleep).
asleep() {
  local p t line
  for p in "$@"; do
    for t in /proc/"$p"/task/*/stat; do
      [ -e "$t" ] || continue
      read -r line <"$t" 2>/dev/null || continue
      line=${line##*) }
      case ${line%% *} in S | I | Z | X) ;; *) return 1 ;; esac
    done
  done
}
quiet_for() { # N PID...: asleep at N checks in a row
  local n=$1 i
  shift
  for ((i = 0; i < n; i++)); do
    asleep "$@" || return 1
    ((i + 1 < n)) && sleep 0.03
  done
  return 0
}
# settle [PID...]: the program (and the others named) and the X server have done
# everything sent to them so far: input read, windows drawn, files read. What a
# fixed pause would only hope for.
settle() {
  wait_for 60 "the program and the X server to go idle" quiet_for 3 ${app:+"$app"} "$xvfb" "$@"
}
# delivered: the X server has done what it was sent (the pointer moved, the events
# queued for the program), for moves with a button held, where the program may
# rightly stay busy (scrolling while the pointer is past the picture's edge).
delivered() { wait_for 60 "the X server to go idle" quiet_for 3 "$xvfb"; }

# A free display, chosen by the server itself; large enough for the window at scale 2.
# -noreset: otherwise the last client's leaving resets the server, and a program
# connecting at that moment (the next one started, xdotool) is dropped with
# "Can't open display".
Xvfb -displayfd 3 -noreset -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for 60 "Xvfb to start" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
wait_for 60 "Xvfb to answer on $DISPLAY" answers
export QT_QPA_PLATFORM=xcb # the real window, whatever the test runner set

# The program writes nothing: its home and every XDG folder start empty and are
# checked at the end.
home="$work/home"
mkdir -p "$home/config" "$home/cache" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
nothing_written() {
  local left
  left=$(find "$home" -mindepth 1 -not -path "$home/config" -not -path "$home/cache" \
    -not -path "$home/data" -not -path "$home/runtime")
  [ -z "$left" ] || fail "the program wrote: $left"
}
