#!/bin/sh
# Playing an animated GIF in the window under Xvfb, side by side with nsxiv playing the
# same file, each on an X server of its own, measured over the same SECONDS seconds:
#
#   bench/animation_play.sh [BUILD_DIR] [SECONDS]        default: build, 10
#
# 1. Processor time and wake-ups while a 400 x 400 animation of 20 frames plays at
#    100 ms a frame, once with one colour table for every frame and once with a table
#    of its own in each: the share of one core (the run time of all threads from
#    /proc/PID/task/*/schedstat, and utime + stime of /proc/PID/stat), the voluntary and
#    involuntary context switches a second of all threads, and the frames the viewer's
#    trace shows in the time (Lumorama only).
# 2. Resident memory (VmRSS) of Lumorama with the buffer file (ems = no) when a
#    1000-frame animation (300 x 300, 20 ms a frame) starts playing and after its
#    1000th frame; nsxiv's for the same file after the same time, for comparison.
# 3. The goals: processor share and resident memory of both while they play a photo-like
#    1000 x 1000 animation of 20 frames at 10 frames a second, photo-like 320 x 240 and
#    500 x 500 ones of 40 frames, and 783 frames of 480 x 360 with a table each at 25
#    frames a second; Lumorama's share as a fraction of nsxiv's.
#
# PARTS=3 (or "1 3", ...) runs only those parts.
#
# Needs Xvfb and nsxiv (apt-get install -y nsxiv; scripts/deps.sh --test installs it).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECONDS_PLAY=${2:-10}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
WRITER=$BUILD/bench/write_animation

[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }
[ -x "$WRITER" ] || { echo "no $WRITER (build with -DLUMORAMA_BENCH=ON)" >&2; exit 1; }
for tool in Xvfb nsxiv; do
    command -v $tool >/dev/null 2>&1 || { echo "needs $tool" >&2; exit 1; }
done

. "$ROOT/bench/lib.sh"
NSXIV=
SECOND_X=
trap 'kill $NSXIV $SECOND_X 2>/dev/null || true; cleanup' EXIT INT TERM

HZ=$(getconf CLK_TCK)

runtime() {     # nanoseconds on the processor, all threads
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f", n }'
}
ticks() {       # utime + stime of the process (all its threads), in clock ticks
    awk '{ print $14 + $15 }' /proc/"$1"/stat
}
switches() {    # voluntary, involuntary context switches of all threads
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches:/ { v += $2 } /^nonvoluntary_ctxt_switches:/ { n += $2 }
             END { print v + 0, n + 0 }'
}
rss() {         # resident memory in kilobytes
    awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status
}
frames_in() {   # frame lines of a trace
    grep -c ' frame ' "$1" 2>/dev/null || true
}

# A second X server for nsxiv, so that neither draws into the other's server.
start_second_xvfb() {
    Xvfb -displayfd 4 -screen 0 1600x1200x24 -nolisten tcp 4>"$WORK/display2" >/dev/null 2>&1 &
    SECOND_X=$!
    i=0
    until [ -s "$WORK/display2" ]; do
        i=$((i + 1))
        [ $i -gt 100 ] && { echo "the second Xvfb did not start" >&2; exit 1; }
        sleep 0.05
    done
    DISPLAY2=:$(cat "$WORK/display2")
}

# start_lumorama DIR FILE EXTRA_CONFIG: the viewer in its window, animate = yes.
start_lumorama() {
    dir=$1
    mkdir -p "$dir"
    ln -sf "$PROGRAM" "$dir/lumorama"
    cp "$2" "$dir/"
    printf 'backend = window\ntrace = %s/trace.txt\n' "$dir" >"$dir/PLAY.BGI"
    printf 'svga = %s/PLAY.BGI\nanimate = yes\n%b' "$dir" "$3" >"$dir/lumorama.cfg"
    (cd "$dir" && exec ./lumorama -q "$(basename "$2")" >"$dir/out.txt" 2>"$dir/err.txt") &
    VIEWER=$!
    i=0
    until grep -q ' frame 2$' "$dir/trace.txt" 2>/dev/null; do
        i=$((i + 1))
        [ $i -gt 400 ] && { echo "lumorama did not play" >&2; cat "$dir/err.txt" >&2; exit 1; }
        sleep 0.05
    done
}

# nsxiv playing the file at twice its size, as the viewer's window shows its screen
# (640 x 480 at scale 2) on a 1600 x 1200 screen.
start_nsxiv() {
    DISPLAY=$DISPLAY2 nsxiv -a -g 1280x960 -z 200 "$1" >/dev/null 2>&1 &
    NSXIV=$!
    sleep 2
    kill -0 "$NSXIV" 2>/dev/null || { echo "nsxiv did not start" >&2; exit 1; }
}

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

start_xvfb 1600x1200x24
start_second_xvfb

# line NAME PID: the figures of one viewer between the two samples.
line() {
    printf '%-22s %6.2f %% of one core (stat %6.2f %%)  %7.1f voluntary, %5.1f involuntary switches/s%s\n' \
        "$1" "$(awk "BEGIN { print 100 * $3 / 1e9 / $SECONDS_PLAY }")" \
        "$(awk "BEGIN { print 100 * $4 / $HZ / $SECONDS_PLAY }")" \
        "$(awk "BEGIN { print $5 / $SECONDS_PLAY }")" "$(awk "BEGIN { print $6 / $SECONDS_PLAY }")" "$7"
}

PARTS=${PARTS:-1 2 3}
part() {
    case " $PARTS " in *" $1 "*) return 0 ;; esac
    return 1
}

part 1 && echo "== playing 400 x 400, 20 frames, 100 ms a frame, for $SECONDS_PLAY s (both at once)"
part 1 && for tables in shared local; do
    file=$WORK/play-$tables.gif
    if [ $tables = local ]; then "$WRITER" "$file" 400 20 10 local; else "$WRITER" "$file" 400 20 10; fi
    start_lumorama "$WORK/l-$tables" "$file" ''
    start_nsxiv "$file"
    sleep 3                                 # the start-up signal's audio device closes
    l0=$(runtime "$VIEWER") lt0=$(ticks "$VIEWER") set -- $(switches "$VIEWER"); lv0=$1 ln0=$2
    n0=$(runtime "$NSXIV") nt0=$(ticks "$NSXIV") set -- $(switches "$NSXIV"); nv0=$1 nn0=$2
    f0=$(frames_in "$WORK/l-$tables/trace.txt")
    sleep "$SECONDS_PLAY"
    l1=$(runtime "$VIEWER") lt1=$(ticks "$VIEWER") set -- $(switches "$VIEWER"); lv1=$1 ln1=$2
    n1=$(runtime "$NSXIV") nt1=$(ticks "$NSXIV") set -- $(switches "$NSXIV"); nv1=$1 nn1=$2
    f1=$(frames_in "$WORK/l-$tables/trace.txt")
    line "lumorama ($tables)" x $((l1 - l0)) $((lt1 - lt0)) $((lv1 - lv0)) $((ln1 - ln0)) \
        "  $((f1 - f0)) frames"
    line "nsxiv ($tables)" x $((n1 - n0)) $((nt1 - nt0)) $((nv1 - nv0)) $((nn1 - nn0)) ""
    stop "$VIEWER"; VIEWER=
    stop "$NSXIV"; NSXIV=
done

long_file() {
echo "== resident memory, 300 x 300, 1000 frames, 20 ms a frame, ems = no"
file=$WORK/long.gif
"$WRITER" "$file" 300 1000 2 local
start_lumorama "$WORK/l-long" "$file" 'ems = no\n'
start_nsxiv "$file"
started=$(rss "$VIEWER")
i=0
until grep -q ' frame 1000$' "$WORK/l-long/trace.txt" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 1200 ] && { echo "lumorama did not reach frame 1000" >&2; exit 1; }
    sleep 0.05
done
after=$(rss "$VIEWER")
peak=$(awk '/^VmHWM:/ { print $2 }' /proc/"$VIEWER"/status)
printf 'lumorama: %d KB at frame 2, %d KB after frame 1000 (peak %d KB), file %d KB\n' \
    "$started" "$after" "$peak" $(($(stat -c %s "$file") / 1024))
printf 'nsxiv:    %d KB playing the same file\n' "$(rss "$NSXIV")"
stop "$VIEWER"; VIEWER=
stop "$NSXIV"; NSXIV=
}
part 2 && long_file

# goal TAG NAME FILE: both play the file at once; the share of one core over SECONDS_PLAY
# (all threads, from schedstat) and the resident memory at the end, of each.
goal() {
    start_lumorama "$WORK/g-$1" "$3" ''
    start_nsxiv "$3"
    sleep 3
    l0=$(runtime "$VIEWER") n0=$(runtime "$NSXIV")
    sleep "$SECONDS_PLAY"
    l1=$(runtime "$VIEWER") n1=$(runtime "$NSXIV")
    lr=$(rss "$VIEWER") nr=$(rss "$NSXIV")
    printf '%-26s lumorama %6.2f %% %7d KB   nsxiv %6.2f %% %7d KB   CPU ratio %.2f  memory ratio %.2f\n' \
        "$2" "$(awk "BEGIN { print 100 * ($l1 - $l0) / 1e9 / $SECONDS_PLAY }")" "$lr" \
        "$(awk "BEGIN { print 100 * ($n1 - $n0) / 1e9 / $SECONDS_PLAY }")" "$nr" \
        "$(awk "BEGIN { print ($l1 - $l0) / ($n1 - $n0) }")" "$(awk "BEGIN { print $lr / $nr }")"
    stop "$VIEWER"; VIEWER=
    stop "$NSXIV"; NSXIV=
}

if part 3; then
    echo "== the goals, for $SECONDS_PLAY s each (both at once)"
    "$WRITER" "$WORK/photo1000.gif" 1000 20 10 photo
    "$WRITER" "$WORK/photo320.gif" 320x240 40 10 photo
    "$WRITER" "$WORK/photo500.gif" 500 40 10 photo
    "$WRITER" "$WORK/long783.gif" 480x360 783 4 local
    goal p1000 "1000x1000 photo, 20 fr" "$WORK/photo1000.gif"
    goal p320 "320x240 photo, 40 fr" "$WORK/photo320.gif"
    goal p500 "500x500 photo, 40 fr" "$WORK/photo500.gif"
    goal l783 "480x360, 783 fr, local" "$WORK/long783.gif"
fi
