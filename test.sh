#!/usr/bin/env bash
# Builds everything and runs all tests. SANITIZE=1 builds with ASan and UBSan in
# build-asan instead of build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
if [ "${SANITIZE:-0}" = 1 ]; then
    dir=build-asan; flags=(-DLUMORAMA_SANITIZE=ON -DLUMORAMA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
else
    dir=build; flags=(-DLUMORAMA_SANITIZE=OFF)
fi
cmake -S . -B "$dir" "${flags[@]}"
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 300
