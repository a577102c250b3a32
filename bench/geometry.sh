#!/bin/sh
# The quarter turn, the flips, the resize and the save of a 3000 x 3000 picture, timed in
# the program (bench_geometry), and gifsicle doing the same to the same file, in one run.
# Usage: bench/geometry.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
bench="$build/bench/bench_geometry"
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }
command -v gifsicle >/dev/null || { echo "gifsicle is not installed" >&2; exit 1; }

dir=$(mktemp -d /tmp/lumorama-bench-XXXXXX)
trap 'rm -rf "$dir"' EXIT
picture="$dir/picture.gif"

# The program's figures; the picture is kept for gifsicle.
LUMORAMA_BENCH_GIF="$picture" "$bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '^(Benchmark|BM_)'

# Median wall time of 5 runs (after one warm-up) of a whole gifsicle process, in ms.
median() {
    "$@" >/dev/null 2>&1
    for run in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        echo $(( (end - start) / 1000000 ))
    done | sort -n | sed -n 3p
}

echo
echo "gifsicle on the same file (median of 5 whole runs):"
printf '  %-48s %6s ms\n' "--rotate-90" "$(median gifsicle --rotate-90 "$picture" -o "$dir/g.gif")"
printf '  %-48s %6s ms\n' "--flip-horizontal" "$(median gifsicle --flip-horizontal "$picture" -o "$dir/g.gif")"
printf '  %-48s %6s ms\n' "--flip-vertical" "$(median gifsicle --flip-vertical "$picture" -o "$dir/g.gif")"
printf '  %-48s %6s ms\n' "--resize 1500x1500 --resize-method sample" \
    "$(median gifsicle --resize 1500x1500 --resize-method sample "$picture" -o "$dir/g.gif")"
