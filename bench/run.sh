#!/usr/bin/env bash
# Runs every benchmark binary of a build tree and prints their reports.
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.1 || echo "(failed: $b)"
done
