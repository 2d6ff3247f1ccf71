#!/usr/bin/env bash
# Runs bench_qout inside an 80x25 tmux pane, so that the real terminal backend
# is measured beside the headless one, and prints both results.
set -euo pipefail
build=${1:-build}
bin=$(cd "$build" && pwd)/bench/bench_qout
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 0; }
out=$(mktemp)
sock="bench-qout-$$"
trap 'tmux -L "$sock" kill-server >/dev/null 2>&1 || true; rm -f "$out" "$out.done"' EXIT
tmux -L "$sock" new-session -d -x 80 -y 25 \
  "'$bin' --benchmark_out='$out' --benchmark_out_format=console; touch '$out.done'"
for ((i = 0; i < 600; i++)); do
  [ -e "$out.done" ] && break
  sleep 0.1
done
cat "$out"
