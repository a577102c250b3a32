#!/bin/sh
# Start to final picture in a window under Xvfb: Lumorama (-q, 640 x 480) against feh
# (and nsxiv when installed) on the same files, harvesters.gif and a 3000 x 3000 GIF
# made from it. The runs alternate between the programs; each run is timed by
# screen_settle, which starts the program, grabs the screen through shared memory until
# it has changed and then stayed the same for SETTLE_MS, and reports the times of the
# last change and of the first.
#
#   bench/first_picture.sh [BUILD_DIR] [RUNS]      default: build, 7
#   GRAB_GAP_US=1000 bench/first_picture.sh ...     a pause between the grabs
#
# Prints every run's times, then the median of each program on each file and its ratio
# to feh's. Lumorama's final picture comes after a pause the viewer is made to take: the
# success signal after the first decode (nine tones, 111 ms) before it draws its
# pointer; a second line gives its median and ratio without it.
# The last column is the median of the first change: the whole picture, for a program
# that shows it in one go (Lumorama's pointer comes after the pauses).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
RUNS=${2:-7}
SETTLE_MS=${SETTLE_MS:-800}
PAUSES_MS=111
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
SETTLE=$BUILD/bench/screen_settle
SOURCE=${SOURCE:-$ROOT/tests/data/gifs/harvesters.gif}

for tool in Xvfb feh convert; do
    command -v $tool >/dev/null 2>&1 || { echo "needs $tool" >&2; exit 1; }
done
[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }
[ -x "$SETTLE" ] || { echo "no $SETTLE (needs the X11 development files)" >&2; exit 1; }

. "$ROOT/bench/lib.sh"

cp "$SOURCE" "$WORK/harvesters.gif"
convert "$SOURCE" -resize '3000x3000!' +dither -colors 250 "$WORK/big3000.gif"
ln -s "$PROGRAM" "$WORK/lumorama"
printf 'backend = window\n' >"$WORK/WINDOW.BGI"
printf 'svga = %s/WINDOW.BGI\n' "$WORK" >"$WORK/lumorama.cfg"

start_xvfb 1600x1200x24

PROGRAMS="lumorama feh"
command -v nsxiv >/dev/null 2>&1 && PROGRAMS="$PROGRAMS nsxiv"

# run PROGRAM FILE: one timed run; appends "PROGRAM FILE MS" to the results.
run() {
    case $1 in
    lumorama) set -- "$1" "$2" ./lumorama -q "$2" ;;
    feh) set -- "$1" "$2" feh "$2" ;;
    nsxiv) set -- "$1" "$2" nsxiv "$2" ;;
    esac
    name=$1 file=$2
    shift 2
    ms=$(cd "$WORK" && "$SETTLE" "$SETTLE_MS" 20000 "$@" 2>/dev/null) || ms=timeout
    echo "$name $file $ms" >>"$WORK/results"
    printf '%-9s %-15s %s ms\n' "$name" "$file" "$ms"
    # The screen goes back to black before the next run.
    sleep 0.3
}

: >"$WORK/results"
r=1
while [ $r -le "$RUNS" ]; do
    for file in harvesters.gif big3000.gif; do
        for program in $PROGRAMS; do
            run "$program" "$file"
        done
    done
    r=$((r + 1))
done

echo
# column_median PROGRAM FILE COLUMN: the median of one column of the runs' results.
column_median() {
    awk -v p="$1" -v f="$2" -v c="$3" '$1 == p && $2 == f && $3 != "timeout" { print $c }' \
        "$WORK/results" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf '%-9s %-15s %10s %12s %10s\n' program file "median ms" "ratio to feh" "first ms"
for file in harvesters.gif big3000.gif; do
    feh=$(column_median feh "$file" 3)
    for program in $PROGRAMS; do
        median=$(column_median "$program" "$file" 3)
        printf '%-9s %-15s %10s %12s %10s\n' "$program" "$file" "$median" \
            "$(awk "BEGIN { printf \"%.2f\", $median / $feh }")" "$(column_median "$program" "$file" 4)"
        if [ "$program" = lumorama ]; then
            net=$(awk "BEGIN { print $median - $PAUSES_MS }")
            printf '%-9s %-15s %10s %12s   (less the %d ms of pauses)\n' "$program" "$file" \
                "$net" "$(awk "BEGIN { printf \"%.2f\", $net / $feh }")" "$PAUSES_MS"
        fi
    done
done
