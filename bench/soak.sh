#!/bin/sh
# Soak: a slide show at delay 0 over 149 images for a long time, with the headless
# driver on the real clock, once with the buffer file and once with expanded memory.
# Nothing may grow with time: the resident memory is sampled every minute, and at the
# end it prints the open descriptors, the exit status and the files left behind.
#
#   bench/soak.sh [BUILD_DIR] [SECONDS] [STORAGE ...]   default: build, 600, file ems
#
# The images are copies of the sample pictures (the interlaced one left out, since the
# viewer refuses it), named s001.gif ... s149.gif.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECONDS_TO_RUN=${2:-600}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
STORAGES=${*:-file ems}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
SAMPLES=${SAMPLES:-$ROOT/tests/data/gifs}

[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/lumorama-soak-XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$WORK"' EXIT INT TERM

rss() { sed -n 's/^VmRSS:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null | cut -d' ' -f1; }

# soak STORAGE: one run in a fresh directory; prints its figures.
soak() {
    storage=$1
    dir=$WORK/$storage
    mkdir -p "$dir"
    set -- $(ls "$SAMPLES"/*.gif | grep -v interlaced)
    i=1
    while [ "$i" -le 149 ]; do
        n=$(( (i - 1) % $# + 1 ))
        eval "cp \"\${$n}\" \"$dir/$(printf 's%03d.gif' "$i")\""
        i=$((i + 1))
    done
    ln -s "$PROGRAM" "$dir/lumorama"
    # F3 nine times takes the delay from 1 round to 0 seconds; F2 starts the show;
    # Escape ends it and e, y end the viewer.
    {
        echo 'wait 1000'
        i=0
        while [ "$i" -lt 9 ]; do printf 'key F3\nwait 400\n'; i=$((i + 1)); done
        echo 'key F2'
        echo "wait $((SECONDS_TO_RUN * 1000))"
        printf 'key ESC\nwait 1000\nkey e\nwait 500\nkey y\nwait 2000\n'
    } >"$dir/script.txt"
    printf 'backend = headless\nclock = real\nscript = %s/script.txt\ntrace = %s/trace.txt\n' \
        "$dir" "$dir" >"$dir/HEADLESS.BGI"
    printf 'svga = %s/HEADLESS.BGI\n' "$dir" >"$dir/lumorama.cfg"
    [ "$storage" = file ] && echo 'ems = no' >>"$dir/lumorama.cfg"
    ls "$dir" >"$dir/before.txt"

    (cd "$dir" && exec env LUMORAMA_EMS_PAGES=16384 ./lumorama -q s*.gif \
        >"$dir/out.txt" 2>"$dir/err.txt") &
    pid=$!
    sleep 5
    start=$(rss "$pid")
    samples=$start
    elapsed=5 fds=- last=$start
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        elapsed=$((elapsed + 1))
        now=$(rss "$pid")
        [ -n "$now" ] || break
        last=$now
        # Descriptors just before the script's end closes the viewer.
        [ "$elapsed" -ge $((SECONDS_TO_RUN - 2)) ] && [ "$fds" = - ] &&
            fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
        [ $((elapsed % 60)) -eq 0 ] && samples="$samples $now"
    done
    status=0
    wait "$pid" || status=$?
    decoded=$(grep -c ' message image [0-9]*$' "$dir/trace.txt" || true)
    # Each round of the show ends with the short beep; so do the start and the show's end.
    rounds=$(( $(grep -c ' beep 2$' "$dir/trace.txt" || true) - 2 ))
    ls "$dir" | grep -v -x -e out.txt -e err.txt -e trace.txt | sort >"$dir/after.txt"
    sort "$dir/before.txt" >"$dir/before.sorted"
    left=$(comm -13 "$dir/before.sorted" "$dir/after.txt" | grep -v -x -e before.txt -e before.sorted -e after.txt | tr '\n' ' ')
    printf '%-5s %4d s  RSS start %s KB end %s KB  (each minute: %s)  open fds at end %s  status %s  %s decoded, %s rounds of the show  left behind: %s\n' \
        "$storage" "$SECONDS_TO_RUN" "$start" "$last" "$samples" "$fds" "$status" "$decoded" "$rounds" "${left:-none}"
    [ -s "$dir/err.txt" ] && { echo "  stderr:"; sed 's/^/    /' "$dir/err.txt" | head -5; }
    return 0
}

for storage in $STORAGES; do
    soak "$storage" &
done
wait
