#!/bin/sh
# Resident memory with many pictures loaded: N copies of harvesters.gif (1165 x 859, 31
# blocks of the row store each) named at start, loaded by the autoloader, then each
# shown once with Next. The headless driver with the virtual clock; the figure is the
# program's peak resident memory (VmHWM) over the whole run, with the buffer file
# (ems = no) and with expanded memory, and the first as a share of the second.
#
#   bench/resident_pictures.sh [BUILD_DIR] [N ...]      default: build, 1 10 50 149
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
COUNTS=${*:-1 10 50 149}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
SOURCE=$ROOT/tests/data/gifs/harvesters.gif

[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }

. "$ROOT/bench/lib.sh"

# peak N STORAGE: the peak resident memory in KB of one run.
peak() {
    n=$1 storage=$2
    dir=$WORK/$storage-$n
    copy_pictures "$dir" "$n"
    {
        printf 'wait %d\n' $((6000 + n * 1500))
        i=1
        while [ "$i" -le "$n" ]; do
            printf 'key n\nwait 1500\n'
            i=$((i + 1))
        done
    } >"$dir/script.txt"
    printf 'backend = headless\nscript = %s/script.txt\n' "$dir" >"$dir/HEADLESS.BGI"
    printf 'svga = %s/HEADLESS.BGI\n' "$dir" >"$dir/lumorama.cfg"
    [ "$storage" = file ] && echo 'ems = no' >>"$dir/lumorama.cfg"
    (cd "$dir" && LUMORAMA_EMS_PAGES=16384 /usr/bin/time -v -o "$dir/time.txt" \
        ./lumorama -q h*.gif >/dev/null 2>&1) || true
    sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time.txt"
    rm -rf "$dir"
}

printf '%8s %16s %16s %8s\n' pictures "buffer file KB" "expanded KB" share
for n in $COUNTS; do
    f=$(peak "$n" file) e=$(peak "$n" ems)
    printf '%8d %16d %16d %8.2f\n' "$n" "$f" "$e" "$(awk "BEGIN { print $f / $e }")"
done
