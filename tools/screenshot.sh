#!/usr/bin/env bash
# Refreshes the README's screenshots from the end-to-end run of the real window.
# Usage: tools/screenshot.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
PIXANTA_README_SHOTS="$here/docs" bash "$here/tests/e2e/run_e2e.sh" "$build/pixanta" "$build/e2e-shots" \
  "$build/tests/drag_source" "$build/tests/coded_photo"
