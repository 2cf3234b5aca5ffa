#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds the libFuzzer targets with clang and runs
# each for SECONDS (default 20) on a copy of its seed corpus.
#   scripts/fuzz.sh 600     # ten minutes each, for a longer hunt
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-20}"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVR_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++
shopt -s nullglob
targets=(build-fuzz/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets yet"
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  if [ -d "fuzz/corpus/$name" ]; then cp -n fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true; fi
  echo "fuzz: $name for ${secs}s"
  log="build-fuzz/$name.log"
  rc=0
  "$t" -max_total_time="$secs" -print_final_stats=1 "$work" >"$log" 2>&1 || rc=$?
  grep -E "stat::number_of_executed_units|ERROR|SUMMARY" "$log" || true
  if [ "$rc" -ne 0 ]; then tail -40 "$log"; echo "fuzz: $name FAILED"; exit 1; fi
done
