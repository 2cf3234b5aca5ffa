#!/usr/bin/env bash
# scripts/build.sh DIR [cmake options...]: configure (once) and build.
# ccache is used when installed: several checkouts of the tree then share objects.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; shift
if [ ! -f "$dir/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
fi
cmake --build "$dir" -j "${MVR_BUILD_JOBS:-$(nproc)}"
