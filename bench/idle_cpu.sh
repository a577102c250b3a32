#!/bin/sh
# The processor time an idle viewer uses while it waits for input: one picture shown,
# nothing pressed, for SECONDS seconds (default 10). Measured from the user and system
# ticks of /proc/PID/stat before and after, in the window under Xvfb and headless with
# the real clock (the virtual clock never waits, so it is not measured). A third run in
# the window has five floating pieces drifting over a large picture, cut through the
# panel with xdotool (skipped without it).
#
#   bench/idle_cpu.sh [BUILD_DIR] [SECONDS]       default: build, 10
#
# Prints, for each driver, the processor time used (the run time of all the program's
# threads from /proc/PID/task/*/schedstat, in nanoseconds), the share of one core and
# the wake-ups a second: the context switches of all its threads (voluntary and not),
# one each time a thread went to sleep or was taken off the processor. feh and nsxiv
# (when installed) are measured the same way in the same X server, showing the same
# picture, for comparison.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECONDS_IDLE=${2:-10}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
PICTURE=${PICTURE:-$ROOT/tests/data/gifs/hat.gif}
LARGE=${LARGE:-$ROOT/tests/data/gifs/harvesters.gif}

[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }
[ -r "$PICTURE" ] || { echo "no $PICTURE" >&2; exit 1; }

. "$ROOT/bench/lib.sh"

# Nanoseconds on the processor, all threads of process $1.
runtime() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f", n }'
}

# Context switches of every thread of process $1.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# measure ID NAME DRIVER_LINES [PICTURE SETUP]: starts the viewer, lets it settle, runs
# SETUP (a function given the run's directory), measures, stops it.
measure() {
    name=$2 lines=$3 picture=${4:-$PICTURE} setup=${5:-}
    dir=$WORK/$1
    mkdir -p "$dir"
    ln -s "$PROGRAM" "$dir/lumorama"
    cp "$picture" "$dir/"
    printf 'wait %d\n' $(((SECONDS_IDLE + 30) * 1000)) >"$dir/script.txt"
    printf '%b' "$lines" | sed "s|@DIR@|$dir|g" >"$dir/IDLE.BGI"
    printf 'svga = %s/IDLE.BGI\n' "$dir" >"$dir/lumorama.cfg"
    (cd "$dir" && exec ./lumorama -q "$(basename "$picture")" >"$dir/out.txt" 2>"$dir/err.txt") &
    VIEWER=$!
    # Start-up is over once the first picture's success signal is in the trace.
    i=0
    until grep -q ' beep 2$' "$dir/trace.txt" 2>/dev/null; do
        i=$((i + 1))
        [ $i -gt 200 ] && { echo "$name: the viewer did not start" >&2; cat "$dir/err.txt" >&2; return 1; }
        sleep 0.05
    done
    if [ -n "$setup" ]; then
        "$setup" "$dir" || { echo "$name: set-up failed" >&2; kill "$VIEWER"; VIEWER=; return 1; }
    fi
    # The beep's audio device closes a little after it played.
    sleep 3
    before=$(runtime "$VIEWER") woken=$(switches "$VIEWER")
    sleep "$SECONDS_IDLE"
    after=$(runtime "$VIEWER") wakes=$(($(switches "$VIEWER") - woken))
    kill "$VIEWER" 2>/dev/null || true
    wait "$VIEWER" 2>/dev/null || true
    VIEWER=
    printf '%-24s %8.1f ms in %d s  %6.3f %% of one core  %7.1f wake-ups/s\n' "$name" \
        "$(awk "BEGIN { print ($after - $before) / 1e6 }")" "$SECONDS_IDLE" \
        "$(awk "BEGIN { print 100 * ($after - $before) / 1e9 / $SECONDS_IDLE }")" \
        "$(awk "BEGIN { print $wakes / $SECONDS_IDLE }")"
}

# measure_other ID NAME COMMAND...: another viewer, measured as measure does; it is
# given 3 s to show its picture.
measure_other() {
    name=$2
    dir=$WORK/$1
    mkdir -p "$dir"
    shift 2
    "$@" >/dev/null 2>&1 &
    VIEWER=$!
    sleep 3
    before=$(runtime "$VIEWER") woken=$(switches "$VIEWER")
    sleep "$SECONDS_IDLE"
    after=$(runtime "$VIEWER") wakes=$(($(switches "$VIEWER") - woken))
    kill "$VIEWER" 2>/dev/null || true
    wait "$VIEWER" 2>/dev/null || true
    VIEWER=
    printf '%-24s %8.1f ms in %d s  %6.3f %% of one core  %7.1f wake-ups/s\n' "$name" \
        "$(awk "BEGIN { print ($after - $before) / 1e6 }")" "$SECONDS_IDLE" \
        "$(awk "BEGIN { print 100 * ($after - $before) / 1e9 / $SECONDS_IDLE }")" \
        "$(awk "BEGIN { print $wakes / $SECONDS_IDLE }")"
}

measure headless "headless, real clock" \
    'backend = headless\nclock = real\nscript = @DIR@/script.txt\ntrace = @DIR@/trace.txt\n'

# The program's pointer is where the host pointer is, through the window's scale: the
# picture takes the largest whole scale of 640 x 480 that fits the window, centred.
pointer_to() {
    eval "$(xdotool getwindowgeometry --shell "$id")"
    s=$((WIDTH / 640))
    [ $((HEIGHT / 480)) -lt "$s" ] && s=$((HEIGHT / 480))
    [ "$s" -ge 1 ] || s=1
    xdotool mousemove --window "$id" $(((WIDTH - 640 * s) / 2 + $1 * s)) \
        $(((HEIGHT - 480 * s) / 2 + $2 * s))
    sleep 0.05
}

# Five 60-pixel pieces cut through the Pick'em button (its middle at 553, 257).
five_pieces() {
    id=$(xdotool search --name Lumorama | head -1)
    [ -n "$id" ] || return 1
    xdotool windowfocus --sync "$id"
    for row in 0 1 2 3 4; do
        pointer_to 553 257
        xdotool click 1
        sleep 0.4
        pointer_to $((60 + 70 * row)) $((40 + 80 * row))
        xdotool click 1
        sleep 0.4
        pointer_to $((120 + 70 * row)) $((100 + 80 * row))
        xdotool click 1
        sleep 0.4
    done
    pointer_to 600 470
    [ "$(grep -c ' message Select an area$' "$1/trace.txt")" -eq 5 ]
}

if command -v Xvfb >/dev/null 2>&1; then
    start_xvfb 1280x1024x24
    measure window "window under Xvfb" 'backend = window\ntrace = @DIR@/trace.txt\n'
    if command -v xdotool >/dev/null 2>&1; then
        measure pieces "window, five pieces" 'backend = window\ntrace = @DIR@/trace.txt\n' \
            "$LARGE" five_pieces
    else
        echo "window, five pieces: skipped (no xdotool)"
    fi
    for other in feh nsxiv; do
        if command -v $other >/dev/null 2>&1; then
            measure_other $other "$other, same picture" $other "$PICTURE"
        else
            echo "$other: skipped (not installed)"
        fi
    done
else
    echo "window under Xvfb: skipped (no Xvfb)"
fi
