#!/bin/sh
# Set-up and present costs of the window's own surface, SDL's software renderer and a
# texture of the default renderer, under Xvfb, RUNS times each, alternating.
#
#   bench/present_paths.sh [BUILD_DIR] [RUNS]      default: build, 5
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
RUNS=${2:-5}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
TOOL=$BUILD/bench/present_paths
[ -x "$TOOL" ] || { echo "no $TOOL (build first)" >&2; exit 1; }
command -v Xvfb >/dev/null 2>&1 || { echo "needs Xvfb" >&2; exit 1; }

. "$ROOT/bench/lib.sh"
start_xvfb 1600x1200x24

r=1
while [ $r -le "$RUNS" ]; do
    for way in surface software texture; do
        "$TOOL" "$way" 200
    done
    r=$((r + 1))
done
