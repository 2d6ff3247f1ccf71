# Helpers for end-to-end tests that drive Windows programs under Wine in a
# tmux pane of 80x25. The functions are those of tests/e2e/lib.sh, so a Linux
# end-to-end script runs against mapkod.exe when it sources this file instead:
#
#   e2e_start DIR [COMMAND]   run COMMAND (default: $MAPKOD_BIN under Wine) in DIR
#   e2e_wait_for TEXT [SECS]  wait until TEXT is on the screen, else fail
#   e2e_keys KEYS...          tmux send-keys names, one key event each
#   e2e_screen                the pane as 25 text rows
#   e2e_wait_exit [SECS]      wait for the program to end; echoes its exit code
#   e2e_fail MESSAGE          fail with the screen attached
# and for the console's state:
#   e2e_screen_colours        the pane with its colour escapes
#   e2e_cursor                "VISIBLE X Y" of the pane's cursor (VISIBLE 1 or 0)
#
# $E2E_WINE is the command that runs a .exe under Wine ("$E2E_WINE prog.exe
# args" in a COMMAND). Wine's first start in a fresh prefix takes up to a
# minute, so it happens here, before any deadline runs. When tmux or Wine is
# missing the script exits 77 (ctest's skip), or fails under CI. At exit the
# tmux server and every Wine process of the prefix end.
set -euo pipefail

E2E_WIN_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

e2e_missing() {
  echo "$1" >&2
  if [ -n "${CI:-}" ]; then exit 1; fi
  echo "skipped" >&2
  exit 77
}
command -v tmux >/dev/null || e2e_missing "tmux missing (Debian package tmux)"
"$E2E_WIN_DIR/wine-run" --check || exit $?

: "${WINEPREFIX:=${MAPKOD_BINARY_DIR:-$PWD}/wine-prefix}"
export WINEPREFIX
E2E_WINE="$E2E_WIN_DIR/wine-run --prefix $WINEPREFIX"
$E2E_WINE --init

E2E_SESSION="mapkod-e2e-win-$$-$RANDOM"
E2E_SOCKET="mapkod-e2e-win-$$"
E2E_STATUS_FILE=""

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  $E2E_WINE --stop
}
trap e2e_cleanup EXIT

# The pane starts cleared: Wine's console draws only the cells a program
# changes, so whatever the shell left would otherwise show through.
e2e_start() {
  local dir=$1
  local cmd=${2:-$E2E_WINE ${MAPKOD_BIN:?MAPKOD_BIN must name the .exe}}
  E2E_STATUS_FILE="$dir/.e2e-status"
  rm -f "$E2E_STATUS_FILE"
  e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "cd '$dir' && clear && $cmd; echo \$? > '$E2E_STATUS_FILE'; sleep 600"
  e2e_tmux set-option -t "$E2E_SESSION" status off >/dev/null
}

e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }
e2e_screen_colours() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }
e2e_cursor() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_flag} #{cursor_x} #{cursor_y}'; }

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  e2e_screen >&2 || true
  exit 1
}

# e2e_wait_for TEXT [SECONDS]
e2e_wait_for() {
  local text=$1 limit=${2:-20} i
  for ((i = 0; i < limit * 10; i++)); do
    if e2e_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  e2e_fail "did not see: $text"
}

# tmux sends Home and End as ESC [1~ and ESC [4~, which Wine's console does not
# decode (it delivers virtual key 0); ESC [H and ESC [F give VK_HOME and VK_END
# as a Windows console would. Each key goes in a write of its own, so Wine
# never reads Esc and the next key together as Alt+key.
e2e_keys() {
  local k
  for k in "$@"; do
    case $k in
      Home) e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 5b 48 ;;
      End) e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 5b 46 ;;
      C-Home) e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 5b 31 3b 35 48 ;;
      C-End) e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 5b 31 3b 35 46 ;;
      *) e2e_tmux send-keys -t "$E2E_SESSION" "$k" ;;
    esac
  done
}

# e2e_wait_exit [SECONDS]: waits for the program to end; echoes its exit code.
e2e_wait_exit() {
  local limit=${1:-20} i
  for ((i = 0; i < limit * 10; i++)); do
    if [ -s "$E2E_STATUS_FILE" ]; then cat "$E2E_STATUS_FILE"; return 0; fi
    sleep 0.1
  done
  e2e_fail "program did not end"
}
