# Helpers for end-to-end tests that drive Windows programs under Wine in a
# tmux pane of 80x25. It is tests/e2e/lib.sh with Wine underneath, so a Linux
# end-to-end script runs against mapkod.exe when it sources this file instead:
#
#   e2e_start DIR [COMMAND]   run COMMAND (default: $MAPKOD_BIN under Wine) in DIR
#   e2e_wait_for TEXT [SECS]  wait until TEXT is on the screen, else fail (Wine
#                             takes seconds to start: give the first wait 30)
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
# tmux server ends, and with it the programs it ran.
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

# The Linux driver gives the tmux session, the screen, the waits and e2e_fail;
# what differs under Wine is redefined below.
: "${MAPKOD_BIN:?MAPKOD_BIN must name the .exe}"
source "$E2E_WIN_DIR/../e2e/lib.sh"

# The prefix's wineserver stays for the next test (it ends by itself, or at
# the run's wine_stop); the programs in the panes end with the tmux server.
e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
}

# The default command runs the .exe under Wine.
eval "$(declare -f e2e_start | sed '1s/e2e_start/e2e_start_command/')"
e2e_start() { e2e_start_command "$1" "${2:-$E2E_WINE $MAPKOD_BIN}"; }

e2e_screen_colours() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }
e2e_cursor() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_flag} #{cursor_x} #{cursor_y}'; }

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

# e2e_wait_still [SECS [SCREEN]]: waits until the screen (of the command
# SCREEN, default e2e_screen) has not changed for half a second. Wine shows a screen while it is still being drawn (the program
# renders as it polls for keys), and the viewer's row loop drops a key that
# arrives mid-draw; Linux shows only the finished screen.
e2e_wait_still() {
  local last="" now end=$((SECONDS + ${1:-10})) since=0
  while :; do
    now=$("${2:-e2e_screen}")
    if [ "$now" != "$last" ]; then
      last=$now
      since=$(date +%s%N)
    elif [ $(($(date +%s%N) - since)) -ge 500000000 ]; then
      return 0
    fi
    [ "$SECONDS" -lt "$end" ] || e2e_fail "the screen never stood still"
    sleep 0.05
  done
}

# The Linux build's sample generator and program: the data of the tests, and
# the results mapkod.exe must match byte for byte.
e2e_linux_build() {
  : "${MAPKOD_LINUX_BUILD:?}"
  SAMPLE=$MAPKOD_LINUX_BUILD/tools/mapkod-sample
  LINUX_BIN=$MAPKOD_LINUX_BUILD/mapkod
  need "the Linux build's mapkod-sample and mapkod (in $MAPKOD_LINUX_BUILD; make test-windows builds them)" \
    test -x "$SAMPLE" -a -x "$LINUX_BIN"
}

# e2e_start_watched DIR LOGDIR [ENV...]: runs mapkod.exe in DIR (with the
# NAME=VALUE pairs ENV) between two records of the console's state by the
# console probe, before.log and after.log in LOGDIR; then the shell prints
# AFTER. The program's exit code is the one e2e_wait_exit gives.
e2e_start_watched() {
  local dir=$1 logs=$2
  shift 2
  : "${WIN_CONSOLE_PROBE:?}"
  e2e_start "$dir" "$E2E_WINE $WIN_CONSOLE_PROBE state $logs/before.log && $* $E2E_WINE $MAPKOD_BIN; s=\$?; \
$E2E_WINE $WIN_CONSOLE_PROBE state $logs/after.log; echo AFTER; (exit \$s)"
}

# e2e_console_as_found LOGDIR WHAT: after e2e_start_watched, once the program
# has ended, the console is as it was (mode, size, colours, cursor through the
# console API), and in the pane the shell's AFTER shows on a fresh line in the
# default colours with the cursor shown.
e2e_console_as_found() {
  local logs=$1 what=$2 row sgr
  e2e_wait_for AFTER 20
  # On a fresh line: the program left the cursor at the start of a row below
  # everything it showed.
  e2e_screen | grep -qx "AFTER *" || e2e_fail "$what: AFTER not on a fresh line: $(e2e_screen | grep -F AFTER)"
  row=$(e2e_screen_colours | grep -F AFTER)
  # The colour changes before AFTER on its row end in the default colours
  # (or there are none).
  sgr=$(grep -oE $'\e\\[[0-9;]*m' <<<"${row%%AFTER*}" | tail -2 | tr -d '\n' || true)
  [[ -z "$sgr" || "$sgr" == *$'\e[39m\e[49m' || "$sgr" == *$'\e[0m' || "$sgr" == *$'\e[m' ]] ||
    e2e_fail "$what: AFTER not in the default colours: $(printf %q "$row")"
  [ "$(e2e_cursor | cut -d' ' -f1)" = 1 ] || e2e_fail "$what: cursor left hidden"
  e2e_until 10 test -s "$logs/after.log" || e2e_fail "$what: no console state after the run"
  [ "$(cat "$logs/before.log")" = "$(cat "$logs/after.log")" ] ||
    e2e_fail "$what: console was '$(cat "$logs/before.log")', left '$(cat "$logs/after.log")'"
}

# e2e_leave_viewer [SCREEN [SESSION [TEXT]]]: Esc in the viewer (of the pane
# SESSION, whose text the command SCREEN prints) until TEXT (default: the
# question) shows. The viewer drops a key typed while it draws, and under
# Wine on a busy machine a screen can stand still for half a second mid-draw,
# so an Esc may fall into a draw; it is typed again only when the viewer
# still shows, settled, five seconds after it.
e2e_leave_viewer() {
  local screen=${1:-e2e_screen} session=${2:-$E2E_SESSION} text=${3:-Podmienic ?} try
  for try in 1 2 3; do
    e2e_tmux send-keys -t "$session" Escape
    e2e_until 5 eval "$screen | grep -qF '$text'" && return 0
    e2e_settle 20 "$screen" e2e_shows_all "| NEW_INDEKS |" >/dev/null || break
  done
  e2e_fail "no \"$text\" after Esc in the viewer: $("$screen")"
}
