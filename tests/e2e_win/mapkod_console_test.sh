#!/usr/bin/env bash
# mapkod.exe's screen where the console changes under it, against the Linux
# build's in the same pane:
#   - the viewer open while the window is resized, 80x25 -> 70x20 -> 80x25 ->
#     100x30 -> 90x22 -> 80x25: after each step the pane shows what the
#     Linux build shows (the screen's top-left part in a smaller window, all
#     of it in a larger one, nothing left over); then Esc brings the question
#     as on Linux. Wine's console does not learn of a terminal's new size, so
#     the console probe resizes the console's buffer and window alongside,
#     as a resized window does on Windows;
#   - Quit in the error report of a printer file that cannot be created
#     ("LPT1", DOS error 2) while the viewer's status line is on row 24: the
#     program's last screen scrolls by one row, as on Linux, and the cursor
#     stands on the fresh line below it;
#   - the console's title is "mapkod" while the program runs, and the one
#     found again afterwards.
source "$(dirname "$0")/lib.sh"
e2e_linux_build
: "${WIN_CONSOLE_PROBE:?}"

base=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$base"' EXIT
passed=0
station=$($E2E_WINE cmd.exe /c 'echo %COMPUTERNAME%' </dev/null | tr -d '\r\n')
[ -n "$station" ] || e2e_fail "no computer name under Wine"
[ ! -e "$WINEPREFIX/dosdevices/lpt1" ] || e2e_fail "the prefix's LPT1 names a device: $(readlink "$WINEPREFIX/dosdevices/lpt1")"

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# fresh NAME: the sample data in $base/NAME, printing raw to LPT1 with the
# printer counted as ready.
fresh() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  rm -rf "${base:?}/$1"
  "$SAMPLE" "$base/$1" >/dev/null
  printf '[%s]\r\nPrinterName=LPT1\r\n' "$station" >"$base/$1/racho.ini"
  : >"$base/$1/DRUKUJ.TXT"
}

# Runs mapkod.exe under the console probe, which resizes the console on
# "size" lines of $base/win.cmd and records the console's title in
# $base/win.titles.
start_win() {
  : >"$base/win.cmd"
  e2e_start "$base/win" "$E2E_WINE $WIN_CONSOLE_PROBE host '$(winpath "$base/win.titles")' '$(winpath "$base/win.cmd")' '$(winpath "$MAPKOD_BIN")'"
}

to_viewer() {
  e2e_wait_for "| NEW_INDEKS |" 30
  e2e_wait_still
}

resize() {
  e2e_tmux resize-window -t "$E2E_SESSION" -x "${1%x*}" -y "${1#*x}"
  [ "${2:-}" != win ] || echo "size ${1%x*} ${1#*x}" >>"$base/win.cmd"
}

screen_is() { [ "$(e2e_screen)" = "$1" ]; }
# expect_screen WHAT EXPECTED: the pane comes to show EXPECTED.
expect_screen() {
  e2e_until 15 screen_is "$2" || e2e_fail "$1: the screen differs from the Linux build's:
$(diff <(echo "$2") <(e2e_screen))"
}

# --- resizing the window with the viewer open --------------------------------------
SIZES="70x20 80x25 100x30 90x22 80x25"
fresh linux
e2e_start "$base/linux" "$LINUX_BIN"
to_viewer
declare -A linux_screen
for size in $SIZES; do
  resize "$size"
  e2e_wait_still
  linux_screen[$size]=$(e2e_screen)
done
e2e_keys Escape
e2e_wait_for "Podmienic ?"
e2e_wait_still
linux_question=$(e2e_screen)

fresh win
start_win
to_viewer
for size in $SIZES; do
  resize "$size" win
  expect_screen "$size" "${linux_screen[$size]}"
done
e2e_keys Escape
expect_screen "the question after the resizes" "$linux_question"
echo title >>"$base/win.cmd"
e2e_until 10 grep -q '^during ' "$base/win.titles" || e2e_fail "the probe never read the title"
e2e_keys n
[ "$(e2e_wait_exit 30)" = 0 ] || e2e_fail "exit code after N"
passed=$((passed + 1))

# --- the title ----------------------------------------------------------------------
grep -qx "during mapkod" "$base/win.titles" || e2e_fail "title while running: $(cat "$base/win.titles")"
before=$(sed -n 's/^before //p' "$base/win.titles")
after=$(sed -n 's/^after //p' "$base/win.titles")
[ "$before" = "$after" ] || e2e_fail "title was '$before', left '$after'"
[ "$before" != mapkod ] || e2e_fail "the title was mapkod before the run: the test shows nothing"
passed=$((passed + 1))

# --- Quit in the printer file's error report ----------------------------------------
# quit_from_print_error: F5, Space at the printer prompt, the error report,
# Space on Quit; the program ends with code 1.
quit_from_print_error() {
  to_viewer
  e2e_keys F5
  e2e_wait_for "Wcisnij dowolny klawisz"
  e2e_keys Space
  e2e_wait_for "Error BASE/2014  Create error: LPT1" 20
  e2e_wait_still
  e2e_screen | grep -qF "(DOS Error 2)" || e2e_fail "no DOS error 2"
  e2e_keys Space
  [ "$(e2e_wait_exit 30)" = 1 ] || e2e_fail "Quit: exit code"
  e2e_wait_still
}
pane_cursor() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_x} #{cursor_y}'; }

fresh linux
e2e_start "$base/linux" "$LINUX_BIN"
quit_from_print_error
linux_end=$(e2e_screen)
linux_cursor=$(pane_cursor)
# The status line went up by one row with everything else.
[ "$(sed -n 24p <<<"$linux_end" | cut -c1-12)" = "zdublowa.prn" ] || e2e_fail "Linux build: no scroll by one row"

fresh win
e2e_start "$base/win"
quit_from_print_error
expect_screen "after Quit" "$linux_end"
[ "$(pane_cursor)" = "$linux_cursor" ] || e2e_fail "after Quit the cursor is at $(pane_cursor), on Linux at $linux_cursor"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
