#!/usr/bin/env bash
# The viewer on a real terminal that does not behave like xterm: rxvt's form
# of Alt+F5 (Esc ahead of the F5 sequence) reaches the range print; the
# report is drawn again after the window shrank and grew back, and after the
# program was stopped and continued while other output went to the terminal.
source "$(dirname "$0")/lib.sh"
: "${MAPKOD_BINARY_DIR:?}"
SAMPLE="$MAPKOD_BINARY_DIR/tools/mapkod-sample"

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
passed=0

start_viewer() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  rm -rf "$dir/data"
  "$SAMPLE" "$dir/data" >/dev/null
  e2e_start "$dir/data"
  e2e_wait_settled "| NEW_INDEKS |" "Esc-Wyjscie"
}

# wait_screen EXPECTED: waits until the pane shows exactly EXPECTED.
screen_is() { [ "$(e2e_screen)" = "$1" ]; }
wait_screen() {
  e2e_until 10 screen_is "$1" || e2e_fail "the screen was not drawn again: $(diff <(echo "$1") <(e2e_screen))"
}

# --- rxvt's Alt+F5 -------------------------------------------------------------
start_viewer
e2e_keys -H 1b 1b 5b 31 35 7e
e2e_wait_for "Druk od wiersza :"
e2e_screen | grep -qF "Podmienic" && e2e_fail "the viewer closed on Esc Esc [15~"
passed=$((passed + 1))

# --- the window shrinks and grows back -----------------------------------------
start_viewer
before=$(e2e_screen)
e2e_tmux resize-window -t "$E2E_SESSION" -x 50 -y 10
sleep 0.5
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
wait_screen "$before"
passed=$((passed + 1))

# --- stopped, other output written, continued -----------------------------------
start_viewer
before=$(e2e_screen)
pid=$(e2e_program_pid)
tty=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')
kill -STOP "$pid"
printf '\033[2J\033[HOBCY TEKST\r\n' > "$tty"
e2e_wait_for "OBCY TEKST"
kill -CONT "$pid"
wait_screen "$before"
# The viewer still answers keys afterwards.
e2e_keys Escape
e2e_wait_for "Podmienic ?"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
