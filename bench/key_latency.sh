#!/bin/bash
# How soon a key that comes while the program waits is read, and how seldom a waiting
# program wakes, with the graphics kernel's demo program (tools/kernel_demo.cpp):
#
# - headless with the real clock: KEYS scripted keys, one every GAP ms. The delay from
#   each key's due time to its reading comes from the trace: each key is an 'm', which
#   enters a mode at once, and the mode's trace line carries the program's own clock.
#   The context switches of all its threads are counted over each wait.
# - in a window under Xvfb: the context switches of all its threads while it idles for
#   IDLE seconds, then KEYS keys sent with xdotool, each after 1.2 s of idling: the time
#   from xdotool's return (it has sent the key) to the demo's report of the key, and the
#   whole round trip from xdotool's start. Skipped without Xvfb or xdotool.
#
# - Next in a window under Xvfb, side by side with feh (and nsxiv when installed) in the
#   same run: 20 pictures of 480 x 360 made from harvesters.gif, each program shows them
#   at twice their size in a 1280 x 960 window, and bench/tools/key_picture sends the
#   key (n) through XTest and grabs the screen until the picture has changed and stayed
#   the same for SETTLE_MS: the time from the key to the picture's last change. For
#   Lumorama the part watched is its view (the cross stands on the panel); the others'
#   whole window. NEXT_STEPS keys a run (every one a picture not decoded before), the
#   programs taking turns ROUNDS times. Skipped without feh or key_picture (XTest).
#
#   bench/key_latency.sh [BUILD_DIR] [KEYS] [IDLE]       default: build, 9, 5
#   GAP=500 (ms between the scripted keys), NEXT_STEPS=19, ROUNDS=2, SETTLE_MS=300
#
# What to expect: a key read within a frame (a median under 20 ms in the window, under
# 20 ms after its due time headless), and only a few wake-ups while idle (under 25 a
# second in the window, under 10 in a wait for a scripted key); Next within two display
# frames (34 ms) of feh's time.
set -eu
export LC_ALL=C                        # a decimal point in $EPOCHREALTIME

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
KEYS=${2:-9}
IDLE=${3:-5}
GAP=${GAP:-500}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
DEMO=$BUILD/kernel_demo

NEXT_STEPS=${NEXT_STEPS:-19}
ROUNDS=${ROUNDS:-2}
SETTLE_MS=${SETTLE_MS:-300}
PROGRAM=$BUILD/lumorama
KEYPIC=$BUILD/bench/key_picture

[ -x "$DEMO" ] || { echo "no demo program at $DEMO (build first)" >&2; exit 1; }
[ "$GAP" -ge 200 ] || { echo "GAP must be at least 200 ms" >&2; exit 1; }

. "$ROOT/bench/lib.sh"

# Microseconds of the wall clock, without starting a process.
now_us() {
    local t=$EPOCHREALTIME
    echo $((10#${t/./}))
}

# Context switches (voluntary and not) of every thread of process $1.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# "min median max" of the numbers on standard input, each divided by $1, with $2 decimals.
spread() {
    sort -n | awk -v d="$1" -v p="$2" '{ v[NR] = $1 / d }
        END { if (NR) printf "min %.*f  median %.*f  max %.*f", p, v[1], p, v[int((NR + 1) / 2)], p, v[NR] }'
}

# start_demo DIR MODE...: the demo in DIR, its output on descriptor 3, its pid in VIEWER.
start_demo() {
    local dir=$1
    shift
    rm -f "$dir/out"
    mkfifo "$dir/out"
    "$DEMO" "$dir" "$@" >"$dir/out" 2>"$dir/err.txt" &
    VIEWER=$!
    exec 3<"$dir/out"
}

# expect LINE: the demo's next line is LINE (within 30 s).
expect() {
    local line=
    read -r -t 30 line <&3 || true
    [ "$line" = "$1" ] || { echo "expected \"$1\", the demo said \"$line\"" >&2; exit 1; }
}

# stop_demo: waits for the demo's end and closes its output.
stop_demo() {
    wait "$VIEWER" 2>/dev/null || true
    VIEWER=
    exec 3<&-
}

# --- Headless, real clock ---
dir=$WORK/headless
mkdir -p "$dir"
modes=2
: >"$dir/script.txt"
for _ in $(seq "$KEYS"); do
    printf 'wait %d\nkey m\n' "$GAP" >>"$dir/script.txt"
    modes="$modes 2"
done
printf 'wait 100\nkey ESC\n' >>"$dir/script.txt"
printf 'backend = headless\nclock = real\nscript = %s/script.txt\ntrace = %s/trace.txt\n' \
    "$dir" "$dir" >"$dir/DEMO.bgi"
# shellcheck disable=SC2086
start_demo "$dir" $modes
expect "ready 640 480"
: >"$dir/wakes"
for _ in $(seq "$KEYS"); do
    waiting=$(switches "$VIEWER")
    expect "key 109 50"
    echo $(($(switches "$VIEWER") - waiting)) >>"$dir/wakes"
    expect "ready 640 480"
done
expect "key 27 1"
stop_demo
awk -v gap="$GAP" '$2 == "mode" { if (n++) print $1 - (n - 1) * gap }' "$dir/trace.txt" \
    >"$dir/late"
[ "$(wc -l <"$dir/late")" -eq "$KEYS" ] || { echo "headless: $(cat "$dir/trace.txt")" >&2; exit 1; }
printf '%-28s read after its due time (ms):      %s\n' "headless, real clock" "$(spread 1 0 <"$dir/late")"
printf '%-28s context switches in a %d ms wait: %s\n' "" $((GAP - 50)) "$(spread 1 0 <"$dir/wakes")"

# --- Window under Xvfb ---
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    echo "window under Xvfb: skipped (needs Xvfb and xdotool)"
    exit 0
fi
start_xvfb 1280x1024x24
dir=$WORK/window
mkdir -p "$dir"
printf 'backend = window\n' >"$dir/DEMO.bgi"
start_demo "$dir" 2
expect "ready 640 480"
id=
for _ in $(seq 100); do
    id=$(xdotool search --name '^Lumorama$' 2>/dev/null | head -1) || true
    [ -n "$id" ] && break
    sleep 0.1
done
[ -n "$id" ] || { echo "window: no window" >&2; exit 1; }
xdotool windowfocus --sync "$id"
sleep 1
before=$(switches "$VIEWER")
sleep "$IDLE"
idle=$(($(switches "$VIEWER") - before))
: >"$dir/after"
: >"$dir/trip"
for _ in $(seq "$KEYS"); do
    sleep 1.2
    start=$(now_us)
    xdotool key x
    sent=$(now_us)
    expect "key 120 45"
    read_at=$(now_us)
    echo $((read_at - sent)) >>"$dir/after"
    echo $((read_at - start)) >>"$dir/trip"
done
xdotool key Escape
expect "key 27 1"
stop_demo
printf '%-28s context switches while idle:      %.1f a second\n' "window under Xvfb" \
    "$(awk "BEGIN { print $idle / $IDLE }")"
printf '%-28s read after xdotool returned (ms): %s\n' "" "$(spread 1000 2 <"$dir/after")"
printf '%-28s from xdotool start to read (ms):  %s\n' "" "$(spread 1000 2 <"$dir/trip")"

# --- Next in a window, beside feh and nsxiv ---
if ! command -v feh >/dev/null 2>&1 || ! command -v convert >/dev/null 2>&1 ||
    [ ! -x "$KEYPIC" ] || [ ! -x "$PROGRAM" ]; then
    echo "Next in a window: skipped (needs feh, convert, $KEYPIC and $PROGRAM)"
    exit 0
fi
dir=$WORK/next
mkdir -p "$dir"
for i in $(seq -w 1 20); do
    convert "$ROOT/tests/data/gifs/harvesters.gif" -resize '480x360!' \
        -modulate 100,100,$((10#$i * 9)) +dither -colors 250 "$dir/p$i.gif"
done
ln -s "$PROGRAM" "$dir/lumorama"
printf 'backend = window\ntrace = %s/trace.txt\n' "$dir" >"$dir/NEXT.BGI"
printf 'svga = %s/NEXT.BGI\n' "$dir" >"$dir/lumorama.cfg"
PROGRAMS="lumorama feh"
command -v nsxiv >/dev/null 2>&1 && PROGRAMS="$PROGRAMS nsxiv"

# window_of OPTION PATTERN: the first window xdotool search finds so (within 20 s).
window_of() {
    local found= tries=0
    until [ -n "$found" ]; do
        tries=$((tries + 1))
        [ $tries -gt 200 ] && return 1
        sleep 0.1
        found=$(xdotool search --onlyvisible "$1" "$2" 2>/dev/null | head -1) || true
    done
    echo "$found"
}

# next_run PROGRAM: one run of NEXT_STEPS keys; the times go to $dir/PROGRAM.
next_run() {
    local id part
    rm -f "$dir/trace.txt"
    case $1 in
    lumorama) (cd "$dir" && exec ./lumorama -q p*.gif >/dev/null 2>&1) & ;;
    feh) (cd "$dir" && exec feh -g 1280x960 --zoom 200 p*.gif >/dev/null 2>&1) & ;;
    nsxiv) (cd "$dir" && exec nsxiv -g 1280x960 -z 200 p*.gif >/dev/null 2>&1) & ;;
    esac
    VIEWER=$!
    if [ "$1" = lumorama ]; then
        local tries=0
        until grep -q ' beep 2$' "$dir/trace.txt" 2>/dev/null; do
            tries=$((tries + 1))
            [ $tries -gt 400 ] && { echo "lumorama: did not start" >&2; exit 1; }
            sleep 0.05
        done
        id=$(window_of --name ' - Lumorama$')
    else
        id=$(window_of --class "$1")
    fi
    [ -n "$id" ] || { echo "$1: no window" >&2; exit 1; }
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ "$1" = lumorama ]; then
        # The view of the 640 x 480 screen at the window's whole scale, centred; the
        # host pointer on the panel, where the program draws its cross.
        s=$((WIDTH / 640))
        [ $((HEIGHT / 480)) -lt "$s" ] && s=$((HEIGHT / 480))
        ox=$((X + (WIDTH - 640 * s) / 2)) oy=$((Y + (HEIGHT - 480 * s) / 2))
        xdotool mousemove --window "$id" $(((WIDTH - 640 * s) / 2 + 600 * s)) \
            $(((HEIGHT - 480 * s) / 2 + 470 * s))
        part="$((ox + 4 * s)) $((oy + 24 * s)) $((496 * s)) $((376 * s))"
    else
        xdotool mousemove 0 0
        part="$X $Y $WIDTH $HEIGHT"
    fi
    sleep 1
    # shellcheck disable=SC2086
    "$KEYPIC" "$id" n "$NEXT_STEPS" "$SETTLE_MS" 5000 $part >>"$dir/times-$1" || true
    kill "$VIEWER" 2>/dev/null || true
    wait "$VIEWER" 2>/dev/null || true
    VIEWER=
    sleep 0.3
}

for p in $PROGRAMS; do : >"$dir/times-$p"; done
r=1
while [ $r -le "$ROUNDS" ]; do
    for p in $PROGRAMS; do next_run "$p"; done
    r=$((r + 1))
done
median_of() {
    grep -v timeout "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
feh_median=$(median_of "$dir/times-feh")
for p in $PROGRAMS; do
    m=$(median_of "$dir/times-$p")
    printf '%-28s key to picture (ms):              %s  (%d steps, %d timeouts)  %+.1f ms from feh\n' \
        "Next, $p" "$(grep -v timeout "$dir/times-$p" | spread 1 1)" "$(wc -l <"$dir/times-$p")" \
        "$(grep -c timeout "$dir/times-$p" || true)" "$(awk "BEGIN { print $m - $feh_median }")"
done
