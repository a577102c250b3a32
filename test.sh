#!/usr/bin/env bash
# Builds everything with warnings as errors and runs all tests. SANITIZE=1 builds with
# ASan and UBSan in build-asan instead of build. It prints a line for each step and the
# count of tests; the full output of a failed build or of each failed test follows,
# and the logs stay in the build folder (build.log, test.log).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
common=(-DLUMORAMA_TESTS=ON -DLUMORAMA_WERROR=ON)
if [ "${SANITIZE:-0}" = 1 ]; then
    dir=build-asan; flags=(-DLUMORAMA_SANITIZE=ON -DLUMORAMA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
else
    dir=build; flags=(-DLUMORAMA_SANITIZE=OFF -DLUMORAMA_BENCH=ON)
fi
mkdir -p "$dir"
buildLog=$dir/build.log testLog=$dir/test.log

echo "building in $dir"
if ! { cmake -S . -B "$dir" "${common[@]}" "${flags[@]}" &&
       cmake --build "$dir" -j"$(nproc)"; } >"$buildLog" 2>&1; then
    # The compiler's messages, without the progress lines around them.
    grep -v -E '^\[ *[0-9]+%\]|^(Consolidate|Scanning|Built target|-- )' "$buildLog" || true
    echo "FAILED: the build (the whole log is $buildLog)"
    exit 1
fi

echo "testing"
status=0
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 300 >"$testLog" 2>&1 ||
    status=$?
if [ "$status" -ne 0 ]; then
    # Each failed test's line and its whole output: up to the next test's start or end.
    awk '/^ *Start +[0-9]+:|^ *[0-9]+\/[0-9]+ Test +#/ { shown = 0 }
         /^ *[0-9]+\/[0-9]+ Test +#/ && !/ Passed |Skipped / { shown = 1; print "" }
         /tests passed, [0-9]+ tests failed/ { shown = 0 }
         shown' "$testLog"
    echo
fi
# The summary: the count, the names of the failed tests, the time.
if grep -q 'tests passed' "$testLog"; then
    awk '/tests passed|^Total Test time/ { print }
         /^The following tests/ { listed = 1; print; next }
         listed && /^\t/ { print; next }
         { listed = 0 }' "$testLog"
else
    cat "$testLog"                      # ctest itself failed
fi
[ "$status" -eq 0 ] || echo "FAILED (the whole log is $testLog)"
exit "$status"
