#!/bin/sh
# The start with many names: N symbolic links to one small GIF are named (by a pattern
# the program expands) with -q and "files = 20000", on the headless driver with the real
# clock. The time to the first picture is the trace's time of the message that follows
# the first decode ("Core avail"), counted from the program's start; the script is
# empty, so the run ends as soon as the command loop is reached.
#
#   bench/many_names.sh [BUILD_DIR] [RUNS] [N ...]     default: build, 5, 10 1000 10000
#
# For each N it prints the median time to the first picture over the runs, its
# difference to the smallest N's, and the largest peak resident memory of the runs.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
RUNS=${2:-5}
[ $# -gt 2 ] && shift 2 || set --
COUNTS=${*:-10 1000 10000}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
PROGRAM=$BUILD/lumorama
SOURCE=${SOURCE:-$ROOT/tests/data/gifs/hat.gif}

[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM (build first)" >&2; exit 1; }
[ -r "$SOURCE" ] || { echo "no $SOURCE" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/lumorama-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM
cp "$SOURCE" "$WORK/one.gif"

# median: the middle one of the numbers on standard input.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

base=
printf '%8s %18s %14s %16s\n' names "first picture ms" "more than 10" "peak RSS KB"
for n in $COUNTS; do
    dir=$WORK/n$n
    mkdir -p "$dir/pics"
    i=0
    while [ "$i" -lt "$n" ]; do
        ln -s "$WORK/one.gif" "$dir/pics/$(printf 'p%05d.gif' "$i")"
        i=$((i + 1))
    done
    ln -s "$PROGRAM" "$dir/lumorama"
    : >"$dir/script.txt"
    printf 'backend = headless\nclock = real\nscript = %s/script.txt\ntrace = %s/trace.txt\n' \
        "$dir" "$dir" >"$dir/HEADLESS.BGI"
    printf 'svga = %s/HEADLESS.BGI\nfiles = 20000\n' "$dir" >"$dir/lumorama.cfg"
    : >"$dir/times" && : >"$dir/rss"
    r=0
    while [ "$r" -lt "$RUNS" ]; do
        (cd "$dir" && XDG_CONFIG_HOME=$dir/.config /usr/bin/time -v -o "$dir/time.txt" \
            ./lumorama -q 'pics/*.gif' >/dev/null 2>"$dir/err.txt") || true
        grep ' message Core avail' "$dir/trace.txt" | head -n 1 | cut -d' ' -f1 >>"$dir/times"
        sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time.txt" >>"$dir/rss"
        r=$((r + 1))
    done
    ms=$(median <"$dir/times")
    rss=$(sort -n "$dir/rss" | tail -n 1)
    [ -z "$base" ] && base=$ms
    printf '%8d %18s %14s %16s\n' "$n" "$ms" "$((ms - base))" "$rss"
    rm -rf "$dir/pics"
done
