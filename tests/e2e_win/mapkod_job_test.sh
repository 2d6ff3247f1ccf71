#!/usr/bin/env bash
# mapkod.exe's whole job on the sample data, against the Linux build's on the
# same data. The report in the viewer, Esc, "Podmienic ?", T: AS.DBF, DOW.DBF,
# zdublowa.prn and both index files come out byte for byte as the Linux build
# writes them, and no other file. N leaves the tables as they were, and so
# does Ctrl+C in the viewer; an error answered with Quit ends the program
# with code 1 and error.log. Every run leaves the console as found.
source "$(dirname "$0")/lib.sh"
e2e_linux_build
TABLES="/usr/bin/python3 $MAPKOD_SOURCE_DIR/tests/e2e/job_tables.py"
need "python3-dbf (the dbf module of /usr/bin/python3)" /usr/bin/python3 -c "import dbf"

base=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$base"' EXIT
passed=0
"$SAMPLE" "$base/orig" >/dev/null

# fresh NAME: a copy of the sample data in $base/NAME, and a directory for the
# console records in $base/NAME.logs.
fresh() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  rm -rf "${base:?}/$1" "$base/$1.logs"
  cp -r "$base/orig" "$base/$1"
  mkdir "$base/$1.logs"
}

to_question() {
  e2e_wait_for "| NEW_INDEKS |" 30
  e2e_wait_still
  e2e_keys Escape
  e2e_wait_for "Podmienic ?" 20
}

same_tables() {
  local t
  for t in AS.DBF DOW.DBF; do cmp -s "$base/orig/$t" "$base/$1/$t" || e2e_fail "$2: $t changed"; done
}

# --- T, on Linux and on Windows --------------------------------------------------
fresh linux
e2e_start "$base/linux" "$LINUX_BIN"
to_question
e2e_keys t
code=$(e2e_wait_exit 30)
[ "$code" = 0 ] || e2e_fail "Linux build: exit code $code"

fresh win
e2e_start_watched "$base/win" "$base/win.logs"
to_question
e2e_keys t
code=$(e2e_wait_exit 60)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_screen | grep -qF "zmieniam N0014    <- N0014" || e2e_fail "no replaced line"
e2e_console_as_found "$base/win.logs" "T"
for f in AS.DBF DOW.DBF zdublowa.prn mapkod.ntx mapkod_.ntx; do
  [ -f "$base/win/$f" ] || e2e_fail "$f missing"
  cmp "$base/linux/$f" "$base/win/$f" >&2 || e2e_fail "$f differs from the Linux build's"
done
[ "$(ls -A "$base/linux")" = "$(ls -A "$base/win")" ] ||
  e2e_fail "files differ from the Linux build's: $(ls -A "$base/win" | tr '\n' ' ')"
passed=$((passed + 1))

# --- N ------------------------------------------------------------------------------
fresh win
e2e_start_watched "$base/win" "$base/win.logs"
to_question
e2e_keys n
code=$(e2e_wait_exit 30)
[ "$code" = 0 ] || e2e_fail "N: exit code $code"
e2e_console_as_found "$base/win.logs" "N"
same_tables win N
[ ! -e "$base/win/mapkod.ntx" ] || e2e_fail "mapkod index made without a yes"
passed=$((passed + 1))

# --- Ctrl+C in the viewer ------------------------------------------------------------
fresh win
e2e_start_watched "$base/win" "$base/win.logs"
e2e_wait_for "| NEW_INDEKS |" 30
e2e_wait_still
e2e_keys C-c
code=$(e2e_wait_exit 30)
[ "$code" = 1 ] || e2e_fail "Ctrl+C: exit code $code"
e2e_screen | grep -qF "Cancelled at: " || e2e_fail "Ctrl+C: no cancel message"
e2e_console_as_found "$base/win.logs" "Ctrl+C"
same_tables win Ctrl+C
passed=$((passed + 1))

# --- an error answered with Quit ----------------------------------------------------
fresh win
rm "$base/win/DOW.DBF"
$TABLES write-without "$base/win/DOW.DBF" MAG
e2e_start_watched "$base/win" "$base/win.logs"
to_question
e2e_keys t
e2e_wait_settled -t 30 "Error BASE/1003  Variable does not exist: MAG" " Quit    Retry "
e2e_keys q
code=$(e2e_wait_exit 30)
[ "$code" = 1 ] || e2e_fail "Quit: exit code $code"
e2e_console_as_found "$base/win.logs" "Quit"
[ -s "$base/win/error.log" ] || e2e_fail "no error.log"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
