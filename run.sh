#!/usr/bin/env bash
# Builds the viewer and runs it on the given files, or on sample images it makes.
# File arguments are taken from the directory the user stands in: nothing here
# changes the current directory.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target lumorama make_samples
# Without file arguments (options alone, such as -q, count as none) the samples.
files=0
for arg in "$@"; do
    case "$arg" in -*) ;; *) files=1 ;; esac
done
if [ "$files" -eq 0 ]; then
    mkdir -p "$here/build/samples"
    "$here/build/make_samples" "$here/build/samples"
    set -- "$@" "$here"/build/samples/*.gif
fi
exec "$here/build/lumorama" "$@"
