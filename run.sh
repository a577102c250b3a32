#!/usr/bin/env bash
# Builds the viewer and runs it on the given files, or on sample images it makes.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DLUMORAMA_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target lumorama make_samples
if [ $# -eq 0 ]; then
    mkdir -p build/samples
    build/make_samples build/samples
    set -- build/samples/*.gif
fi
exec build/lumorama "$@"
