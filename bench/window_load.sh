#!/bin/sh
# A foreground load in the window against the same load headless (real clock): the
# time from the mode's entry to the first message after the picture ("Core avail"), from
# the trace's timestamps, RUNS times each, alternating. The file is a 3000 x 3000 GIF
# made from harvesters.gif unless FILE names another.
#
#   bench/window_load.sh [BUILD_DIR] [RUNS]      default: build, 7
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
RUNS=${2:-7}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
SOURCE=$ROOT/tests/data/gifs/harvesters.gif
for tool in Xvfb convert; do
    command -v $tool >/dev/null 2>&1 || { echo "needs $tool" >&2; exit 1; }
done
[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }

. "$ROOT/bench/lib.sh"

if [ -n "${FILE:-}" ]; then
    cp "$FILE" "$WORK/picture.gif"
else
    convert "$SOURCE" -resize '3000x3000!' +dither -colors 250 "$WORK/picture.gif"
fi
ln -s "$PROGRAM" "$WORK/lumorama"
echo 'wait 300' >"$WORK/script.txt"
printf 'backend = headless\nclock = real\nscript = %s/script.txt\ntrace = %s/trace.txt\n' \
    "$WORK" "$WORK" >"$WORK/HEADLESS.BGI"
printf 'backend = window\ntrace = %s/trace.txt\n' "$WORK" >"$WORK/WINDOW.BGI"

start_xvfb 1600x1200x24

# load DRIVER: one run; prints the milliseconds from the mode to the picture's message.
load() {
    printf 'svga = %s/%s.BGI\n' "$WORK" "$1" >"$WORK/lumorama.cfg"
    rm -f "$WORK/trace.txt"
    (cd "$WORK" && timeout -s INT 5 ./lumorama -q picture.gif >/dev/null 2>&1) || true
    awk '$2 == "mode" && !m { m = $1 } $2 == "message" && $3 == "Core" && !c { c = $1 }
         END { print c - m }' "$WORK/trace.txt"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

: >"$WORK/headless" && : >"$WORK/window"
r=1
while [ $r -le "$RUNS" ]; do
    load HEADLESS >>"$WORK/headless"
    load WINDOW >>"$WORK/window"
    r=$((r + 1))
done
h=$(median <"$WORK/headless") w=$(median <"$WORK/window")
echo "headless: $(tr '\n' ' ' <"$WORK/headless")ms"
echo "window:   $(tr '\n' ' ' <"$WORK/window")ms"
printf 'median headless %s ms, window %s ms, ratio %.2f\n' "$h" "$w" \
    "$(awk "BEGIN { print $w / $h }")"
