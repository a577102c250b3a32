#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them for the given seconds in all
# (60), shared evenly. The GIF loader starts from the pictures of make_samples, the text
# formats from fuzz/seeds/textformats.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
sources=(fuzz/*.cpp)
each=$(( seconds / ${#sources[@]} ))
[ "$each" -ge 1 ] || each=1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DLUMORAMA_FUZZ=ON -DLUMORAMA_TESTS=OFF -DLUMORAMA_BENCH=OFF >/dev/null
for source in "${sources[@]}"; do
    base=$(basename "$source" .cpp)
    name=fuzz_$base
    cmake --build build-fuzz -j"$(nproc)" --target "$name"
    corpus=build-fuzz/corpus-$name
    mkdir -p "$corpus"
    if [ -d "fuzz/seeds/$base" ]; then
        cp -n "fuzz/seeds/$base"/* "$corpus"/ 2>/dev/null || true
    else
        cmake --build build-fuzz -j"$(nproc)" --target make_samples >/dev/null
        build-fuzz/make_samples "$corpus" >/dev/null
    fi
    (cd build-fuzz && ./fuzz/"$name" -max_total_time="$each" -rss_limit_mb=4096 -max_len=200000 \
        "corpus-$name")
done
