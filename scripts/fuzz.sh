#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DLUMORAMA_FUZZ=ON -DLUMORAMA_TESTS=OFF -DLUMORAMA_BENCH=OFF >/dev/null
for source in fuzz/*.cpp; do
    name=fuzz_$(basename "$source" .cpp)
    cmake --build build-fuzz -j"$(nproc)" --target "$name"
    corpus=build-fuzz/corpus-$name
    mkdir -p "$corpus"
    cp -n ../shared/gifs/*.gif "$corpus"/ 2>/dev/null || true
    (cd build-fuzz && ./fuzz/"$name" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=200000 \
        "corpus-$name")
done
