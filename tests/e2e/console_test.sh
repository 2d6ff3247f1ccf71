#!/usr/bin/env bash
# The console on a real terminal: the yes/no window with its double frame as
# box-drawing characters and t/N answers; Ctrl+C and Alt+C ending a long run of
# lines with "Cancelled at:"; the error alert with Default and Quit. Every run
# must leave the terminal's settings as it found them. The probe notes each key
# it reads in keys.log: the test waits for that, never for a fixed time.
source "$(dirname "$0")/lib.sh"
: "${CONSOLE_PROBE:?CONSOLE_PROBE must name the probe program}"

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
passed=0

# probe MODE: starts the probe in a fresh pane, with the terminal settings
# taken before and after it.
probe() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  rm -f "$dir/stty.before" "$dir/stty.after" "$dir/error.log" "$dir/probe.pid" "$dir/keys.log"
  e2e_start "$dir" "stty -a > stty.before; $CONSOLE_PROBE $1; r=\$?; stty -a > stty.after; (exit \$r)"
}

expect_code() {
  local code
  code=$(e2e_wait_exit 10)
  [ "$code" = "$1" ] || e2e_fail "exit code $code, expected $1"
  cmp -s "$dir/stty.before" "$dir/stty.after" || e2e_fail "terminal settings changed: $(diff "$dir/stty.before" "$dir/stty.after")"
}

# Polled: the screen may still be on its way when the text waited for shows.
expect_screen() {
  e2e_until 5 e2e_shows "$1" || e2e_fail "not on the screen: $1"
}

# expect_keys CODES...: the keys the probe read, in order, were exactly these.
expect_keys() {
  local read
  read=$(tr '\n' ' ' < "$dir/keys.log")
  [ "$read" = "$* " ] || e2e_fail "keys read: $read, expected: $*"
}

# The yes/no window: Enter and Esc do nothing with a blank default; had
# either closed it, the answer key after them would never be read.
for answer in t N; do
  probe okno
  e2e_wait_for "Podmienic ?"
  expect_screen "╔═════════════════════════════════════════╗"
  expect_screen "║               Podmienic ?               ║"
  expect_screen "┌───────────────────────────┐"
  expect_screen "╚══════│      [T/N]  ?             │══════╝"
  expect_screen "└───────────────────────────┘"
  expect_screen "Probe: Łąż"
  e2e_keys Enter
  e2e_keys Escape
  # Esc taken on its own, before the answer follows (else Esc and the letter
  # would be one Alt key).
  e2e_wait_file "$dir/keys.log" 27
  expect_screen "Podmienic ?"
  e2e_keys "$answer"
  expect_code 0
  if [ "$answer" = t ]; then
    expect_screen "ANSWER: T"
    expect_keys 13 27 116
  else
    expect_screen "ANSWER: N"
    expect_keys 13 27 78
  fi
  e2e_screen | grep -qF "Podmienic" && e2e_fail "the window stayed"
  passed=$((passed + 1))
done

# The break key while the window waits for a key: the trace names the
# window, with its line, then its caller; the shell goes on on a fresh line.
probe okno
e2e_wait_for "Podmienic ?"
e2e_keys C-c
expect_code 1
e2e_screen | grep -qE "Cancelled at: OKNO \([1-9][0-9]*\)" || e2e_fail "no OKNO line with its line number"
expect_screen "Called from: MAIN (2)"
e2e_expect_fresh_line
passed=$((passed + 1))

# A long run of lines, cancelled by the break key and by Alt+C.
for key in C-c M-c; do
  probe loop
  e2e_wait_for "line 1"
  e2e_keys "$key"
  expect_code 1
  expect_screen "Cancelled at: PETLA (20)"
  expect_screen "Called from: MAIN (10)"
  e2e_expect_fresh_line
  passed=$((passed + 1))
done

# SIGTERM ends the run the same way, through the program's own way out.
probe loop
e2e_wait_for "line 1"
kill -TERM "$(cat "$dir/probe.pid")"
expect_code 1
expect_screen "Cancelled at: PETLA (20)"
passed=$((passed + 1))

# The error alert: Esc does not close it, Default goes on.
probe alert
e2e_wait_for "Error DBCMD/2001  Workarea not in use: DBGOTOP"
expect_screen "┌────"
expect_screen " Quit    Default "
e2e_keys Escape
e2e_wait_file "$dir/keys.log" 27
expect_screen "Workarea not in use"
e2e_keys Right Enter
expect_code 0
expect_screen "DEFAULT TAKEN"
expect_keys 27 4 13
e2e_screen | grep -qF "Quit" && e2e_fail "the alert stayed"
passed=$((passed + 1))

# Quit: the text on the screen, error.log, exit code 1.
probe alert
e2e_wait_for "Workarea not in use"
e2e_keys q
expect_code 1
expect_screen "Error DBCMD/2001  Workarea not in use: DBGOTOP"
[ -s "$dir/error.log" ] || e2e_fail "no error.log"
passed=$((passed + 1))

# A terminal smaller than 80x25: the real program says so, ends with 1 and
# leaves the directory as it was.
e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
small=$(mktemp -d)
E2E_STATUS_FILE="$small/.e2e-status"
e2e_tmux new-session -d -s "$E2E_SESSION" -x 70 -y 20 \
  "cd '$small' && clear && $MAPKOD_BIN; echo \$? > '$E2E_STATUS_FILE'; sleep 600"
code=$(e2e_wait_exit 10)
[ "$code" = 1 ] || e2e_fail "small terminal: exit code $code"
expect_screen "at least 80 columns by 25 rows"
rm -f "$E2E_STATUS_FILE"
[ -z "$(ls -A "$small")" ] || e2e_fail "small terminal: files touched: $(ls -A "$small")"
rm -rf "$small"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
