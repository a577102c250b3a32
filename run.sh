#!/usr/bin/env bash
# Builds the viewer and runs it on the given files, or on sample images it makes.
# File arguments are taken from the directory the user stands in: nothing changes the
# current directory for them.
#
# On a tree that is built and up to date this costs next to nothing: the packages are
# installed and CMake configures only for a build directory not configured yet (a
# configured one reconfigures itself when a CMakeLists.txt changes), the build runs
# only when a source or data file changed since the last one, and the samples are made
# once. BUILD=DIR builds in DIR instead of build/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD:-$here/build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    "$here/scripts/deps.sh"
    cmake -S "$here" -B "$build" >/dev/null
fi

# True when a program is missing or a source or data file changed after the last build
# this script made (its stamp).
stamp="$build/run.sh.stamp"
stale() {
    [ -x "$build/lumorama" ] && [ -x "$build/make_samples" ] && [ -f "$stamp" ] || return 0
    local sources=() path
    for path in src tools data CMakeLists.txt; do
        [ -e "$here/$path" ] && sources+=("$here/$path")
    done
    [ ${#sources[@]} -gt 0 ] || return 1
    [ -n "$(find "${sources[@]}" -newer "$stamp" -print -quit 2>/dev/null)" ]
}
if stale; then
    cmake --build "$build" -j"$(nproc)" --target lumorama make_samples
    touch "$stamp"
fi

# Without file arguments (options alone, such as -q, count as none) the samples, shown
# from their own directory so that each title names the picture alone, in the order
# the README's picture and text give them.
files=0
for arg in "$@"; do
    case "$arg" in -*) ;; *) files=1 ;; esac
done
if [ "$files" -eq 1 ]; then
    exec "$build/lumorama" "$@"
fi
samples="$build/samples"
names=(sunset.gif lineart.gif toy.gif map.gif)
for name in "${names[@]}"; do
    if [ ! -f "$samples/$name" ] || [ "$build/make_samples" -nt "$samples/$name" ]; then
        mkdir -p "$samples"
        "$build/make_samples" "$samples"
        break
    fi
done
cd "$samples"
exec "$build/lumorama" -ns "$@" "${names[@]}"
