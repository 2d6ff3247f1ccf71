# Helpers for end-to-end tests that drive the real binary in a tmux pane.
# Source it, then: e2e_start DIR [COMMAND]; e2e_wait_for TEXT; e2e_keys KEYS...;
# e2e_screen (the pane as text); e2e_wait_exit; e2e_wait_file FILE TEXT;
# e2e_expect_fresh_line; e2e_program_pid; e2e_fail MESSAGE;
# need WHAT CHECK... (tests/support/need.sh).
set -euo pipefail

: "${MAPKOD_BIN:?MAPKOD_BIN must name the binary}"
source "$(dirname "${BASH_SOURCE[0]}")/../support/need.sh"
need tmux command -v tmux

E2E_SESSION="mapkod-e2e-$$-$RANDOM"
E2E_SOCKET="mapkod-e2e-$$"
E2E_STATUS_FILE=""

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

e2e_cleanup() { e2e_tmux kill-server >/dev/null 2>&1 || true; }
trap e2e_cleanup EXIT

# e2e_start DIR [COMMAND]: runs COMMAND (default: the binary) in DIR in an
# 80x25 pane; the exit code lands in $DIR/.e2e-status when it ends.
e2e_start() {
  local dir=$1
  local cmd=${2:-$MAPKOD_BIN}
  E2E_STATUS_FILE="$dir/.e2e-status"
  rm -f "$E2E_STATUS_FILE"
  e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "cd '$dir' && clear && $cmd; echo \$? > '$E2E_STATUS_FILE'; sleep 600"
  e2e_tmux set-option -t "$E2E_SESSION" status off >/dev/null
}

e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  e2e_screen >&2 || true
  exit 1
}

# e2e_until SECONDS CHECK...: runs CHECK until it succeeds; fails when it has
# not within SECONDS (of the clock, however slow each check is).
e2e_until() {
  local end=$((SECONDS + $1))
  shift
  while ! "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}

e2e_shows() { e2e_screen | grep -qF -- "$1"; }

# e2e_wait_for TEXT [SECONDS]
e2e_wait_for() {
  e2e_until "${2:-10}" e2e_shows "$1" || e2e_fail "did not see: $1"
}

# e2e_wait_file FILE TEXT [SECONDS]: waits until FILE holds a line TEXT.
e2e_wait_file() {
  e2e_until "${3:-10}" grep -qxF -- "$2" "$1" 2>/dev/null || e2e_fail "$1 never held: $2"
}

e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# e2e_wait_exit [SECONDS]: waits for the program to end; echoes its exit code.
e2e_wait_exit() {
  e2e_until "${1:-10}" test -s "$E2E_STATUS_FILE" || e2e_fail "program did not end"
  cat "$E2E_STATUS_FILE"
}

# e2e_expect_fresh_line: after the program ended, the cursor stands at the
# start of a row with nothing on it or below it, so the shell's prompt is not
# glued to the program's output.
e2e_expect_fresh_line() {
  local pos x y i rows
  pos=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_x} #{cursor_y}')
  x=${pos% *}
  y=${pos#* }
  [ "$x" = 0 ] || e2e_fail "cursor left at column $x of row $y, not at the start of a line"
  mapfile -t rows < <(e2e_screen)
  for ((i = y; i < ${#rows[@]}; i++)); do
    [ -z "${rows[$i]// /}" ] || e2e_fail "cursor on row $y, but row $i is not empty: ${rows[$i]}"
  done
}

# e2e_program_pid: the process started by e2e_start (the child of the pane's
# shell).
e2e_program_pid() {
  local shell
  shell=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')
  ps -o pid= --ppid "$shell" | head -1 | tr -d ' '
}
