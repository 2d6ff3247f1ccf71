#!/usr/bin/env bash
# A program that changes the console's input and output modes, colours and
# cursor and puts them back, whether it ends on a key or on Ctrl+C, leaves the
# console as it found it: the same state through the console API, and in the
# pane the shell's next text in the default colours with the cursor shown.
# Wine puts the terminal's own modes back, but not the console's colours or
# cursor: a program that restores nothing leaves the cursor hidden (the last
# case), and the colours too unless Wine happens to draw a default cell last.
source "$(dirname "$0")/lib.sh"
: "${WIN_CONSOLE_PROBE:?}"

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
ESC=$'\e'

# Starts the probe in a fresh pane after recording the state it finds; the
# shell prints AFTER when it ends.
run() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  rm -f "$dir"/*.log
  e2e_start "$dir" "$E2E_WINE $WIN_CONSOLE_PROBE state before.log && $E2E_WINE $WIN_CONSOLE_PROBE $1; echo AFTER"
  e2e_wait_settled -t 30 READY
  e2e_until 5 cursor_is 0 || e2e_fail "$1: cursor not hidden while it runs"
}

cursor_is() { [ "$(e2e_cursor | cut -d' ' -f1)" = "$1" ]; }

after_is_plain() {
  e2e_wait_settled AFTER
  local row
  row=$(e2e_screen_colours | grep -F AFTER)
  [[ "$row" == *"${ESC}[39m${ESC}[49mAFTER"* ]] || e2e_fail "$1: AFTER not in default colours: $(printf %q "$row")"
  [ "$(e2e_cursor | cut -d' ' -f1)" = 1 ] || e2e_fail "$1: cursor still hidden"
}

for end in "~" C-c; do
  run "scramble after.log"
  e2e_keys "$end"
  after_is_plain "$end"
  before=$(cat "$dir/before.log")
  after=$(cut -d' ' -f2- "$dir/after.log")
  [ "$before" = "$after" ] || e2e_fail "$end: state was '$before', left '$after'"
  case $end in
    C-c) grep -q '^break ' "$dir/after.log" || e2e_fail "Ctrl+C did not reach the control handler" ;;
    *) grep -q '^key ' "$dir/after.log" || e2e_fail "ended otherwise than on the key" ;;
  esac
done

run "scramble after.log --no-restore"
e2e_keys "~"
e2e_wait_settled AFTER
[ "$(e2e_cursor | cut -d' ' -f1)" = 0 ] || e2e_fail "without a restore the cursor came back anyway"
echo "the console is left as found"
