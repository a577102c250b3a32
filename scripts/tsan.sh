#!/usr/bin/env bash
# The window tests once under ThreadSanitizer: the window driver's two threads, in the
# program and the kernel demo that the tests run, built with it. (SDL and the X
# libraries are not, but their locks are the C library's, which it watches; nothing it
# reports inside them needs suppressing so far.)
#   scripts/tsan.sh [BUILD_DIR]        (build-tsan by default)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tsan}
cmake -S . -B "$dir" -DLUMORAMA_TSAN=ON -DLUMORAMA_TESTS=ON -DLUMORAMA_BENCH=OFF \
      -DLUMORAMA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only the two test programs that hold the window tests, and what they run.
cmake --build "$dir" -j"$(nproc)" --target test_platform test_ui
# A report makes the process end with status 66, which fails its test.
export TSAN_OPTIONS="second_deadlock_stack=1"
ctest --test-dir "$dir" -R 'Window' --output-on-failure -j"$(nproc)" --timeout 300
