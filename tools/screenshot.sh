#!/usr/bin/env bash
# Takes a screenshot of the real window under a virtual X server: docs/screenshot.png.
# Usage: tools/screenshot.sh [build-dir] [output.png]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs/screenshot.png}
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x700x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$app" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$build/pixanta" &
app=$!
sleep 2
DISPLAY=$display import -window root "$out"
echo "$out"
