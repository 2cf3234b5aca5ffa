#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the sanitizer build
# (ASan + UBSan, leak detection on) and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
scripts/setup.sh

jobs=$(nproc)
# Most end-to-end tests wait on timers and sockets, not on the processor: run
# at least six at a time even on a small machine.
test_jobs=$(( jobs > 6 ? jobs : 6 ))
export QT_QPA_PLATFORM=offscreen

echo "== normal build =="
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure -j "$test_jobs" --timeout 600) | tee build/ctest.log

echo "== sanitizer build (ASan + UBSan) =="
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DMVR_SANITIZE=ON -DMVR_BENCH=OFF
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure -j "$test_jobs" --timeout 900) | tee build-asan/ctest.log

echo "== fuzz smoke =="
# A fixed seed: the smoke run repeats itself; scripts/fuzz.sh alone hunts at random.
MVR_FUZZ_JOBS="${MVR_FUZZ_JOBS:-4}" MVR_FUZZ_SEED="${MVR_FUZZ_SEED:-1}" scripts/fuzz.sh "${MVR_FUZZ_SECONDS:-20}"

# One closing line over both test runs.
total=0; failed=0
for log in build/ctest.log build-asan/ctest.log; do
  line=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" | tail -1)
  f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
  t=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/')
  total=$((total + t)); failed=$((failed + f))
done
echo "tests: $((total - failed)) passed, $failed failed"
