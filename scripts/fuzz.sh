#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds the libFuzzer targets with clang and runs
# each for SECONDS (default 20) on a copy of its seed corpus.
#   scripts/fuzz.sh 600                        # ten minutes each, for a longer hunt
#   MVR_FUZZ_DIR=build-mine scripts/fuzz.sh    # another build folder (default build-fuzz)
#   MVR_FUZZ_JOBS=4 scripts/fuzz.sh 300        # that many targets at once (default 1)
#   MVR_FUZZ_SEED=1 scripts/fuzz.sh            # the same mutations every run (default: random)
# A crash leaves its input as <build>/fuzz-artifacts/<target>/crash-*; the
# log of each run is <build>/<target>.log.  Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-20}"
dir="${MVR_FUZZ_DIR:-build-fuzz}"
jobs="${MVR_FUZZ_JOBS:-1}"
CC=clang CXX=clang++ scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVR_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++
shopt -s nullglob
targets=()
for t in "$dir"/fuzz/*_fuzz; do
  [ -x "$t" ] && targets+=("$t")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets yet"
  exit 0
fi

run_one() {
  local t="$1" name work log artifacts rc=0
  name=$(basename "$t")
  work="$dir/corpus/$name"
  artifacts="$dir/fuzz-artifacts/$name"
  log="$dir/$name.log"
  mkdir -p "$work" "$artifacts"
  if [ -d "fuzz/corpus/$name" ]; then cp -n fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true; fi
  # -timeout: an input that takes this long is a hang and fails the run.
  "$t" -max_total_time="$secs" -seed="${MVR_FUZZ_SEED:-0}" -timeout=25 -rss_limit_mb=4096 \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1 || rc=$?
  local execs
  execs=$(grep -E "stat::number_of_executed_units" "$log" | awk '{print $2}' | tail -1)
  if [ "$rc" -ne 0 ]; then
    tail -40 "$log"
    echo "fuzz: $name FAILED (log $log, inputs in $artifacts)"
    return 1
  fi
  echo "fuzz: $name ${secs}s, ${execs:-?} executions, corpus $(ls "$work" | wc -l)"
}

failed=0
if [ "$jobs" -le 1 ]; then
  for t in "${targets[@]}"; do
    echo "fuzz: $(basename "$t") for ${secs}s"
    run_one "$t" || failed=1
    [ "$failed" -eq 0 ] || exit 1
  done
else
  pids=()
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
    run_one "$t" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
fi
exit "$failed"
