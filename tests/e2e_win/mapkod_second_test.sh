#!/usr/bin/env bash
# A second mapkod.exe started while the first holds the tables (waiting at
# "Podmienic ?") meets the same alerts, in the same order, as the Linux
# build's second program does; answered with Default, it goes on to the
# viewer, and N there leaves the tables as they were.
source "$(dirname "$0")/lib.sh"
e2e_linux_build

base=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$base"' EXIT
"$SAMPLE" "$base/orig" >/dev/null
SECOND="second-$$"

second_screen() { e2e_tmux capture-pane -p -t "$SECOND"; }

# A screen the second program has finished drawing: its viewer, or an alert
# with its text and its buttons. Wine shows the screens in between too (an
# alert answered, the next not yet drawn, the viewer half drawn); none of
# them is a verdict.
viewer_or_alert() {
  local screen
  screen=$(cat)
  grep -qF "| NEW_INDEKS |" <<<"$screen" && return 0
  grep -qE "Error [^│]*[^ │]" <<<"$screen" && grep -qF " Quit " <<<"$screen"
}

# alerts DIR COMMAND: runs COMMAND as the second program in DIR while the
# first holds the tables; prints the text of each alert it shows, answering
# each with Default, until its viewer shows; then N. An alert that stays on
# the screen 5 s after the answer is the same alert shown again.
alerts() {
  local dir=$1 cmd=$2 now waited
  e2e_tmux new-session -d -s "$SECOND" -x 80 -y 25 "cd '$dir' && clear && $cmd; echo \$? > '$dir/.second-status'; sleep 600"
  while :; do
    now=$(e2e_settle 30 second_screen viewer_or_alert) ||
      e2e_fail "second program: neither a whole alert nor the viewer: $(second_screen)"
    grep -qF "| NEW_INDEKS |" <<<"$now" && break
    grep -oE "Error [^│]*[^ │]" <<<"$now"
    e2e_tmux send-keys -t "$SECOND" d
    waited=0
    while [ "$(second_screen)" = "$now" ] && [ $waited -lt 100 ]; do
      sleep 0.05
      waited=$((waited + 1))
    done
  done
  e2e_wait_still 10 second_screen
  e2e_tmux send-keys -t "$SECOND" Escape
  e2e_until 20 eval 'second_screen | grep -qF "Podmienic ?"' || e2e_fail "second program: no question"
  e2e_tmux send-keys -t "$SECOND" n
  e2e_until 30 test -s "$dir/.second-status" || e2e_fail "second program did not end"
  e2e_tmux kill-session -t "$SECOND"
}

# run NAME FIRST SECOND: the first program to its question, the second's
# alerts into $base/NAME.alerts, then N for the first.
run() {
  local name=$1 first=$2 second=$3
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  cp -r "$base/orig" "$base/$name"
  e2e_start "$base/$name" "$first"
  e2e_wait_for "| NEW_INDEKS |" 30
  e2e_wait_still
  e2e_keys Escape
  e2e_wait_for "Podmienic ?" 20
  alerts "$base/$name" "$second" >"$base/$name.alerts"
  for t in AS.DBF DOW.DBF; do
    cmp -s "$base/orig/$t" "$base/$name/$t" || e2e_fail "$name: the second program changed $t"
  done
  e2e_keys n
  code=$(e2e_wait_exit 30)
  [ "$code" = 0 ] || e2e_fail "$name: first program's exit code $code"
}

run linux "$LINUX_BIN" "$LINUX_BIN"
[ -s "$base/linux.alerts" ] || e2e_fail "the Linux build's second program met no alert"
run win "$E2E_WINE $MAPKOD_BIN" "$E2E_WINE $MAPKOD_BIN"
diff "$base/linux.alerts" "$base/win.alerts" >&2 || e2e_fail "alerts differ from the Linux build's (above)"
echo "1 passed, 0 failed ($(wc -l <"$base/linux.alerts") alerts)"
