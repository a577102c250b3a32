#!/usr/bin/env bash
# Remakes docs/screenshot.png, the README's picture of the viewer: a headless run of
# the program on two generated samples, its snapshot of the screen turned into PNG.
# Uses the build in build/ (or BUILD=DIR); needs ImageMagick's convert.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$here/build}"
cmake --build "$build" --target lumorama make_samples >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
ln -s "$build/lumorama" lumorama            # lumorama.cfg is read beside the program
"$build/make_samples" .
mkdir snaps
echo "svga = HEADLESS.BGI" > lumorama.cfg
printf 'backend = headless\nmouse = no\nscript = run.txt\nsnapshots = snaps\n' > HEADLESS.BGI
# The second picture, reached with Next, so the message line shows "image 2".
printf 'wait 500\nkey n\nwait 500\nsnap window\n' > run.txt
./lumorama -q -ns map.gif sunset.gif >/dev/null
convert snaps/window.gif -strip "$here/docs/screenshot.png"
echo "wrote $here/docs/screenshot.png"
