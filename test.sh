#!/usr/bin/env bash
# Builds everything with warnings as errors and runs all tests. SANITIZE=1 builds with
# ASan and UBSan in build-asan instead of build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
common=(-DLUMORAMA_TESTS=ON -DLUMORAMA_WERROR=ON)
if [ "${SANITIZE:-0}" = 1 ]; then
    dir=build-asan; flags=(-DLUMORAMA_SANITIZE=ON -DLUMORAMA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
else
    dir=build; flags=(-DLUMORAMA_SANITIZE=OFF -DLUMORAMA_BENCH=ON)
fi
cmake -S . -B "$dir" "${common[@]}" "${flags[@]}"
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 300
