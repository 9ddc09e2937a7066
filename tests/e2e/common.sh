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
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ $rc -ne 0 ] && declare -F on_failure >/dev/null && on_failure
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

# A free display, chosen by the server itself; large enough for the window at scale 2.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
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
