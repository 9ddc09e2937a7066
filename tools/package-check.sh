#!/usr/bin/env bash
# CI: builds the Debian package in build/, checks it with lintian, unpacks it into
# a temporary folder, checks its documents (the manual pages, the README) and that
# it recommends bash-completion, and runs both programs from there: pixanta-measure's
# version and a measurement, and the window under Xvfb opening a picture named on
# its command line, which must then be on the screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PIXANTA_BUILD:-$root/build}
. "$root/tools/packages.sh"
need_packages dpkg-dev lintian xvfb xauth imagemagick
(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/pixanta_*.deb | head -n 1)
lintian --fail-on error,warning "$deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin
"$bin/pixanta-measure" --version
convert -size 200x150 xc:'#FF00FF' "$work/magenta.png"
row=$("$bin/pixanta-measure" --channel red --range 255-255 "$work/magenta.png" | tail -n 1)
echo "$row"
[ "$(echo "$row" | cut -d, -f7,8)" = "30000,30000" ] || { echo "package-check: wrong count" >&2; exit 1; }
for page in pixanta pixanta-measure; do
  [ -s "$work/root/usr/share/man/man1/$page.1.gz" ] || { echo "package-check: no manual page $page" >&2; exit 1; }
done
# The README as the user's guide, and bash-completion recommended for the completion.
doc=$work/root/usr/share/doc/pixanta
cmp <(gzip -dc "$doc/README.md.gz") "$root/README.md" || { echo "package-check: no README in $doc" >&2; exit 1; }
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
echo "$recommends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx bash-completion ||
  { echo "package-check: bash-completion is not recommended" >&2; exit 1; }
# The window, with the picture named on its command line: the screen must show it.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  "$1" "$2" & pid=$!
  sleep 5
  import -window root "$3"
  kill $pid' sh "$bin/pixanta" "$work/magenta.png" "$work/shot.png"
shown=$(convert "$work/shot.png" -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
  -colorspace Gray -format '%[fx:round(mean*w*h)]' info:)
echo "magenta pixels on the screen: $shown"
[ "$shown" -ge 25000 ] || { echo "package-check: the window did not show the picture" >&2; exit 1; }
