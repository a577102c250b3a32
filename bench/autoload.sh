#!/bin/sh
# Background loading of many large files: N copies of harvesters.gif (1165 x 859) are
# named at start and the idle viewer decodes them all with the autoloader. Runs the
# headless driver with the virtual clock, so the autoloader's one-second pauses take
# no real time; the wall clock of a run is the decoding work plus start and shutdown.
#
#   bench/autoload.sh [BUILD_DIR] [N ...]       default: build, 10 and 149 files
#
# For each N and each storage (buffer file: "ems = no"; expanded memory) it prints the
# wall-clock seconds of the run, the virtual time at which the last file was loaded,
# the number of files loaded and the peak resident memory of the program. One such
# image takes 31 of the row store's buffer handles.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
COUNTS=${*:-10 149}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
SOURCE=${SOURCE:-$ROOT/tests/data/gifs/harvesters.gif}

[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }
[ -r "$SOURCE" ] || { echo "no $SOURCE" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }

. "$ROOT/bench/lib.sh"

# run N STORAGE: one run in a fresh directory; prints one line of figures.
run() {
    n=$1 storage=$2
    dir=$WORK/$storage-$n
    copy_pictures "$dir" "$n"
    # Each file takes a header step, 31 block steps and the one-second name display;
    # the script waits well beyond that (the clock is virtual).
    wait=$((6000 + n * 1500))
    printf 'wait %d\n' "$wait" >"$dir/script.txt"
    printf 'backend = headless\nscript = %s/script.txt\ntrace = %s/trace.txt\n' \
        "$dir" "$dir" >"$dir/HEADLESS.BGI"
    printf 'svga = %s/HEADLESS.BGI\n' "$dir" >"$dir/lumorama.cfg"
    [ "$storage" = file ] && echo 'ems = no' >>"$dir/lumorama.cfg"

    start=$(date +%s.%N)
    (cd "$dir" && LUMORAMA_EMS_PAGES=16384 /usr/bin/time -v -o "$dir/time.txt" \
        ./lumorama -q h*.gif >"$dir/out.txt" 2>"$dir/err.txt") || true
    end=$(date +%s.%N)

    loaded=$(grep -c ' message h[0-9]*\.gif$' "$dir/trace.txt" || true)
    last=$(grep ' message h[0-9]*\.gif$' "$dir/trace.txt" | tail -n 1 | cut -d' ' -f1)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time.txt")
    printf '%-8s %4d files  %7.2f s wall  last loaded at %8s ms (virtual)  %4d of %d loaded in the background  peak RSS %7s KB\n' \
        "$storage" "$n" "$(awk "BEGIN { print $end - $start }")" "${last:--}" "$loaded" $((n - 1)) \
        "${rss:--}"
    rm -rf "$dir"
}

for n in $COUNTS; do
    run "$n" file
    run "$n" ems
done
