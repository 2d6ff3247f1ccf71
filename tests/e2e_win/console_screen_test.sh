#!/usr/bin/env bash
# Cells written through the console screen buffer under Wine show in the tmux
# pane where they were written: code page 852 frames and Polish letters as
# their Unicode characters, console colours as the terminal's, the cursor
# where the program put it; what the program drew stays after it ends.
source "$(dirname "$0")/lib.sh"
: "${WIN_CONSOLE_PROBE:?}"

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
ESC=$'\e'

e2e_start "$dir" "$E2E_WINE $WIN_CONSOLE_PROBE screen"
e2e_wait_settled -t 30 READY
mapfile -t rows < <(e2e_screen)
frame=$(printf '═%.0s' $(seq 30))
[ "${rows[2]}" = "          ╔${frame}╗" ] || e2e_fail "row 2 is: ${rows[2]}"
[ "${rows[3]}" = "          ║ Zażółć gęślą jaźń  │─┼       ║" ] || e2e_fail "row 3 is: ${rows[3]}"
[ "${rows[4]}" = "          ╚${frame}╝" ] || e2e_fail "row 4 is: ${rows[4]}"
[ "${rows[8]}" = "                    READY" ] || e2e_fail "row 8 is: ${rows[8]}"

# GR+/B is bright yellow on blue, W+/B bright white on blue, W+/R bright
# white on red.
mapfile -t colours < <(e2e_screen_colours)
[[ "${colours[2]}" == *"${ESC}[93m${ESC}[44m╔"* ]] || e2e_fail "frame colours: $(printf %q "${colours[2]}")"
[[ "${colours[3]}" == *"${ESC}[97m${ESC}[44m║ Zażółć"* ]] || e2e_fail "text colours: $(printf %q "${colours[3]}")"
[[ "${colours[6]}" == *"${ESC}[97m${ESC}[41m Error BASE/1003"* ]] || e2e_fail "alert colours: $(printf %q "${colours[6]}")"
[ "$(e2e_cursor)" = "1 25 8" ] || e2e_fail "cursor at $(e2e_cursor), expected visible after READY on row 8"

e2e_keys x
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "probe exit code"
e2e_screen | grep -qF "Zażółć gęślą jaźń" || e2e_fail "the drawing went when the program ended"
echo "the screen buffer shows in the pane"
