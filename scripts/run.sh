#!/usr/bin/env bash
# Builds the tools, starts mvr2700-sim on loopback and MVR-2700 pointed at it.
# Log in (see README for the accounts), then "연결하기 " and "접속 " over TCP/IP:
# the host field is prefilled with the simulator's address, and "Serial Port"
# offers the simulator's pseudo-terminal first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build

# The build's progress on one line (a line every tenth of the way when the
# output is not a terminal); the whole log goes to build/run-build.log.
progress() {
  awk -v tty="$1" '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), n, "/")
      step = int(n[1] * 10 / n[2])
      if (tty) { printf "\rrun: building %d of %d ", n[1], n[2]; fflush() }
      else if (step != last) { printf "run: building %d of %d\n", n[1], n[2]; fflush(); last = step }
    }
    END { if (tty) printf "\n" }'
}
echo "run: building the tools (first time: several minutes; log in build/run-build.log)"
tty=0; [ -t 1 ] && tty=1
if ! scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo 2>&1 | tee build/run-build.log | progress "$tty"; then
  grep -E "error|FAILED" build/run-build.log | head -20
  echo "run: the build failed; the whole log is build/run-build.log"
  exit 1
fi

PORT="${MVR_SIM_PORT:-5020}"
UDP_PORT="${MVR_SIM_UDP_PORT:-8192}"
RUN_DIR="${XDG_RUNTIME_DIR:-/tmp}/mvr2700-demo"
mkdir -p "$RUN_DIR"

build/bin/mvr2700-sim --tcp "127.0.0.1:$PORT" --serial --serial-link "$RUN_DIR/ttyMVR" \
  --udp "127.0.0.1:$UDP_PORT" &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true' EXIT
sleep 0.5

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: this machine has no display (DISPLAY and WAYLAND_DISPLAY are not set)."
  echo "run: MVR-2700 now runs under Xvfb, a virtual screen: its window is NOT visible here."
  echo "run: to see it, run this from a desktop session or over 'ssh -X'; Ctrl+C ends the demo."
  xvfb-run -a build/bin/MVR-2700 --settings "$RUN_DIR/MVR-2700.ini" --tcp-host "127.0.0.1:$PORT" --serial-port "$RUN_DIR/ttyMVR"
else
  build/bin/MVR-2700 --settings "$RUN_DIR/MVR-2700.ini" --tcp-host "127.0.0.1:$PORT" --serial-port "$RUN_DIR/ttyMVR"
fi
