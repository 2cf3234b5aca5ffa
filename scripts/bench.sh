#!/usr/bin/env bash
# scripts/bench.sh [options]: builds the Release benchmarks and runs the whole
# suite, then prints one table: each figure, the reference it is compared with
# in the same run, their ratio and the goal.  docs/BENCHMARKS.md explains it.
#
#   --build DIR            build folder (default build-bench, configured Release)
#   --connected-seconds N  how long each tool stays connected (default 60)
#   --records N            log records of the download figures (default 1000)
#   --quick                10 s connected, 200 records: a smoke run for CI
#
# Each program is bounded by a time-out, starts its own simulator on loopback
# and stops it by its pid.  Results (JSON and logs) go to DIR/bench-results.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-bench
connected=60
records=1000
while [ $# -gt 0 ]; do
  case "$1" in
    --build) dir="$2"; shift 2 ;;
    --connected-seconds) connected="$2"; shift 2 ;;
    --records) records="$2"; shift 2 ;;
    --quick) connected=10; records=200; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

if [ ! -f "$dir/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release
fi
# What the figures run beside the programs; a figure whose tool is missing says so.
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || echo "bench.sh: $tool is not installed: the figures that need it are skipped" >&2
done
targets=(mvr2700-sim mvr2700-cli mvr2700-exporter MVR-2700 MVR-2700_UDP mvr_bench_shown_hook)
for f in bench/*.cpp; do targets+=("bench_$(basename "$f" .cpp)"); done
echo "== building ${#targets[@]} targets in $dir (Release)"
mkdir -p "$dir"
if ! cmake --build "$dir" -j "${MVR_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}" >"$dir/bench-build.log" 2>&1; then
  grep -E "error|FAILED" -A5 "$dir/bench-build.log" | head -60
  echo "bench.sh: the build failed (whole log: $dir/bench-build.log)" >&2
  exit 1
fi

out="$dir/bench-results"
rm -rf "$out"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
export MVR_BENCH_CONNECTED_S="$connected" MVR_BENCH_RECORDS="$records"

# run NAME PROGRAM [ARGS...]: one benchmark program, JSON to $out/NAME.json.
run() {
  local name="$1"; shift
  local limit=$(( 120 + connected + records / 5 ))
  echo "== $name"
  if ! timeout --kill-after=10 "$limit" "$@" --benchmark_format=console \
       --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.log" 2>&1; then
    echo "   $name ended with an error or its time-out (${limit} s): see $out/$name.log"
  fi
  grep -E "^BM_|ERROR" "$out/$name.log" | sed 's/^/   /' || true
}

b="$dir/bench"
# The long ones side by side: they mostly wait on timers and the simulator's pace.
run log_download "$b/bench_log_download" &
run connected_main "$b/bench_connected" --benchmark_filter=BM_ConnectedMainTool &
run connected_udp "$b/bench_connected" --benchmark_filter=BM_ConnectedUdpTool &
wait
# The short ones one after another, on a quiet machine.
run startup "$b/bench_startup"
run reply_to_screen "$b/bench_reply_to_screen"
run firmware "$b/bench_firmware"
run export_office "$b/bench_export_office"
run export "$b/bench_export" --benchmark_filter='/20000'
run tcp_requests "$b/bench_tcp_requests"
run engine_decode "$b/bench_engine_decode"
# 1 000 controllers under a real Prometheus: its own quiet slot, it measures CPU.
run exporter "$b/bench_exporter"
[ -x "$b/bench_soak" ] && run soak "$b/bench_soak"

echo "== decode_instructions (callgrind)"
replies=2000
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --toggle-collect=mvr_bench_decode_reply \
    --callgrind-out-file="$out/decode.callgrind" \
    "$b/bench_decode_instructions" --replies "$replies" >"$out/decode_instructions.log" 2>&1
  callgrind_annotate --inclusive=yes "$out/decode.callgrind" >"$out/decode_annotate.txt" 2>/dev/null
  # Inclusive instructions of the whole reply and of its parts, per reply.
  awk -v n="$replies" '
    function ir(s) { gsub(",", "", s); return s / n }
    /PROGRAM TOTALS/                      { printf "per_reply=%.0f\n", ir($1) }
    /:mvr::link::RxAssembler::push\(/     { printf "assembler=%.0f\n", ir($1) }
    /:mvr::link::ComputeCrc16\(/          { printf "crc=%.0f\n", ir($1) }
    /:mvr::device::ResponseDispatcher::dispatch\(/ { printf "dispatcher=%.0f\n", ir($1) }
    /:mvr::device::StatusBlockDisplay\(/  { printf "display=%.0f\n", ir($1) }
  ' "$out/decode_annotate.txt" >"$out/decode_instructions.txt"
else
  echo "skipped=valgrind_absent" >"$out/decode_instructions.txt"
fi
cat "$out/decode_instructions.txt" | sed 's/^/   /'

echo
echo "== MVR-2700 benchmark suite ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
python3 bench/report.py "$out"
