#!/bin/sh
# The processor time an idle viewer uses while it waits for input: one picture shown,
# nothing pressed, for SECONDS seconds (default 10). Measured from the user and system
# ticks of /proc/PID/stat before and after, in the window under Xvfb and headless with
# the real clock (the virtual clock never waits, so it is not measured).
#
#   bench/idle_cpu.sh [BUILD_DIR] [SECONDS]       default: build, 10
#
# Prints, for each driver, the ticks used and the share of one core.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECONDS_IDLE=${2:-10}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
PICTURE=${PICTURE:-$ROOT/../shared/gifs/hat.gif}
HZ=$(getconf CLK_TCK)

[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }
[ -r "$PICTURE" ] || { echo "no $PICTURE" >&2; exit 1; }

WORK=$(mktemp -d /tmp/lumorama-bench-XXXXXX)
XVFB=
VIEWER=
cleanup() {
    [ -n "$VIEWER" ] && kill "$VIEWER" 2>/dev/null || true
    [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# Fields 14 and 15 of /proc/PID/stat (after the command name in parentheses).
ticks() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# measure ID NAME DRIVER_LINES: starts the viewer, lets it settle, measures, stops it.
measure() {
    name=$2 lines=$3
    dir=$WORK/$1
    mkdir -p "$dir"
    ln -s "$PROGRAM" "$dir/lumorama"
    cp "$PICTURE" "$dir/"
    printf 'wait %d\n' $(((SECONDS_IDLE + 30) * 1000)) >"$dir/script.txt"
    printf '%b' "$lines" | sed "s|@DIR@|$dir|g" >"$dir/IDLE.BGI"
    printf 'svga = %s/IDLE.BGI\n' "$dir" >"$dir/lumorama.cfg"
    (cd "$dir" && exec ./lumorama -q hat.gif >"$dir/out.txt" 2>"$dir/err.txt") &
    VIEWER=$!
    # Start-up is over once the first picture's success signal is in the trace.
    i=0
    until grep -q ' beep 2$' "$dir/trace.txt" 2>/dev/null; do
        i=$((i + 1))
        [ $i -gt 200 ] && { echo "$name: the viewer did not start" >&2; cat "$dir/err.txt" >&2; return 1; }
        sleep 0.05
    done
    sleep 1
    before=$(ticks "$VIEWER")
    sleep "$SECONDS_IDLE"
    after=$(ticks "$VIEWER")
    kill "$VIEWER" 2>/dev/null || true
    wait "$VIEWER" 2>/dev/null || true
    VIEWER=
    used=$((after - before))
    printf '%-24s %5d ticks in %d s  %6.2f %% of one core\n' "$name" "$used" "$SECONDS_IDLE" \
        "$(awk "BEGIN { print 100 * $used / $HZ / $SECONDS_IDLE }")"
}

measure headless "headless, real clock" \
    'backend = headless\nclock = real\nscript = @DIR@/script.txt\ntrace = @DIR@/trace.txt\n'

if command -v Xvfb >/dev/null 2>&1; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
    XVFB=$!
    i=0
    until [ -s "$WORK/display" ]; do
        i=$((i + 1))
        [ $i -gt 100 ] && { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.05
    done
    DISPLAY=:$(cat "$WORK/display")
    SDL_AUDIODRIVER=dummy
    export DISPLAY SDL_AUDIODRIVER
    measure window "window under Xvfb" 'backend = window\ntrace = @DIR@/trace.txt\n'
else
    echo "window under Xvfb: skipped (no Xvfb)"
fi
