# Helpers for end-to-end tests that drive the real binary in a tmux pane.
# Source it, then: e2e_start DIR [COMMAND]; e2e_wait_for TEXT;
# e2e_wait_settled TEXT; e2e_settle SECONDS SCREEN CHECK...; e2e_keys KEYS...;
# e2e_screen (the pane as text); e2e_wait_exit; e2e_wait_file FILE TEXT;
# e2e_expect_fresh_line; e2e_program_pid; e2e_fail MESSAGE;
# need WHAT CHECK... (tests/support/need.sh).
#
# A verdict is taken from a settled screen, never from one still being drawn:
# tmux reads the program's output in pieces, and Wine shows a screen while the
# program draws it, so a screen that shows one text may not show the next one
# yet. Check what a screen shows after e2e_wait_settled (or e2e_settle), or
# poll for it (e2e_wait_for); e2e_wait_exit lets the screen settle too.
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

# e2e_settle SECONDS SCREEN CHECK...: waits until the output of the command
# SCREEN has stayed the same over five polls a tenth of a second apart and
# CHECK, given it on its standard input, accepts it; prints that screen.
# Returns 1 when none came within SECONDS.
e2e_settle() {
  local end=$((SECONDS + $1)) screen=$2 last="" now same=0
  shift 2
  while :; do
    now=$("$screen")
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
    else
      last=$now
      same=0
    fi
    if [ "$same" -ge 4 ] && "$@" <<<"$now"; then
      printf '%s\n' "$now"
      return 0
    fi
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# e2e_wait_settled [-t SECONDS] TEXT...: waits (10 s by default) for a
# settled screen that shows every TEXT.
e2e_wait_settled() {
  local secs=10
  if [ "$1" = -t ]; then
    secs=$2
    shift 2
  fi
  e2e_settle "$secs" e2e_screen e2e_shows_all "$@" >/dev/null ||
    e2e_fail "did not see a settled screen with: $(printf '"%s" ' "$@")"
}

# e2e_shows_all TEXT...: whether the screen on standard input shows every TEXT.
e2e_shows_all() {
  local screen text
  screen=$(cat)
  for text in "$@"; do
    grep -qF -- "$text" <<<"$screen" || return 1
  done
}

# e2e_wait_file FILE TEXT [SECONDS]: waits until FILE holds a line TEXT.
e2e_wait_file() {
  e2e_until "${3:-10}" grep -qxF -- "$2" "$1" 2>/dev/null || e2e_fail "$1 never held: $2"
}

e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# e2e_wait_exit [SECONDS]: waits for the program to end, and for tmux to show
# all it wrote (the exit code comes through a file, the screen through the
# terminal); echoes its exit code.
e2e_wait_exit() {
  e2e_until "${1:-10}" test -s "$E2E_STATUS_FILE" || e2e_fail "program did not end"
  e2e_settle 10 e2e_screen true >/dev/null || e2e_fail "the screen never settled after the program ended"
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
