#!/usr/bin/env bash
# The job when tables are missing, held or malformed: only DOW.DBF present is
# processed silently; AS.DBF held open by another process gives one
# "Workarea not in use" alert for DBGOTOP and Default goes on with DOW.DBF; a
# target table without MAG gives "Variable does not exist" naming the field;
# with mapkod_.ntx held, Default to its "Create error" still shows the report
# but offers no pass (the duplicates could not be marked) and leaves AS.DBF
# and DOW.DBF as they were; a temporary directory that cannot take the index
# sort's file gives the error alert over "PROSZE CZEKAC ...".
source "$(dirname "$0")/lib.sh"
: "${MAPKOD_BINARY_DIR:?}" "${MAPKOD_SOURCE_DIR:?}"
SAMPLE="$MAPKOD_BINARY_DIR/tools/mapkod-sample"
TABLES="/usr/bin/python3 $MAPKOD_SOURCE_DIR/tests/e2e/job_tables.py"
need "python3-dbf (the dbf module of /usr/bin/python3)" /usr/bin/python3 -c "import dbf"
need "flock (util-linux)" command -v flock

dir=$(mktemp -d)
holder=""
# The process holding a file: flock(1) and the sleep it runs, both ended by
# their ids.
release() {
  [ -n "$holder" ] || return 0
  local child
  child=$(ps -o pid= --ppid "$holder" 2>/dev/null || true)
  kill "$holder" $child 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
}
trap 'release; e2e_cleanup; rm -rf "$dir"' EXIT
passed=0
DOW_DONE=" N0001   | N0002   | N0010   | N0001   | A0009   | A0007   | A0008   | A0010   | A0001   | N0013   | A0015   | N0016   | A0001   | B0100   |*A0002   | N0014   |"

fresh() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  rm -rf "$dir/data"
  "$SAMPLE" "$dir/data" >/dev/null
}

to_question() {
  e2e_start "$dir/data"
  e2e_wait_for "| NEW_INDEKS |"
  e2e_keys Escape
  e2e_wait_for "Podmienic ?"
  e2e_keys t
}

dow_codes() { $TABLES codes "$dir/data/DOW.DBF" | tr '\n' '|'; }

# --- only DOW.DBF --------------------------------------------------------------
fresh
rm "$dir/data/AS.DBF"
to_question
code=$(e2e_wait_exit 30)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_screen | grep -qF "Error" && e2e_fail "an alert without AS.DBF"
[ "$(dow_codes)" = "$DOW_DONE" ] || e2e_fail "DOW.DBF codes: $(dow_codes)"
[ ! -e "$dir/data/as.dbf" ] && [ ! -e "$dir/data/AS.DBF" ] || e2e_fail "AS.DBF appeared"
passed=$((passed + 1))

# --- AS.DBF held by another process ---------------------------------------------
fresh
cp "$dir/data/AS.DBF" "$dir/as.orig"
flock "$dir/data/AS.DBF" sleep 60 >/dev/null 2>&1 &
holder=$!
# Held once a lock of our own cannot be had.
held() { ! flock -n "$dir/data/AS.DBF" true; }
e2e_until 10 held || e2e_fail "flock did not take AS.DBF"
to_question
e2e_wait_settled -t 20 "Error DBCMD/2001  Workarea not in use: DBGOTOP" " Quit    Default "
e2e_keys d
# One alert only: after Default the run ends by itself.
code=$(e2e_wait_exit 30)
[ "$code" = 0 ] || e2e_fail "exit code $code"
release
[ "$(dow_codes)" = "$DOW_DONE" ] || e2e_fail "DOW.DBF codes: $(dow_codes)"
cmp -s "$dir/as.orig" "$dir/data/AS.DBF" || e2e_fail "AS.DBF changed while held"
passed=$((passed + 1))

# --- a target table without MAG ---------------------------------------------------
fresh
rm "$dir/data/DOW.DBF"
$TABLES write-without "$dir/data/DOW.DBF" MAG
to_question
e2e_wait_settled -t 20 "Error BASE/1003  Variable does not exist: MAG" " Quit    Retry "
e2e_keys q
code=$(e2e_wait_exit 10)
[ "$code" = 1 ] || e2e_fail "exit code $code after Quit"
e2e_screen | grep -qF "Error BASE/1003  Variable does not exist: MAG" || e2e_fail "the error text is gone"
e2e_expect_fresh_line
[ -s "$dir/data/error.log" ] || e2e_fail "no error.log"
passed=$((passed + 1))

# --- mapkod_.ntx held by another process: no pass on incomplete marks ----------
fresh
for t in AS DOW; do cp "$dir/data/$t.DBF" "$dir/$t.orig"; done
flock "$dir/data/mapkod_.ntx" sleep 60 >/dev/null 2>&1 &
holder=$!
held() { ! flock -n "$dir/data/mapkod_.ntx" true; }
e2e_until 10 held || e2e_fail "flock did not take mapkod_.ntx"
e2e_start "$dir/data"
e2e_wait_for "Error DBFNTX/1006  Create error: mapkod_.ntx" 20
e2e_screen | grep -qF "(DOS Error 32)" || e2e_fail "no DOS error 32"
e2e_keys d
e2e_wait_for "| NEW_INDEKS |"
e2e_keys Escape
e2e_wait_for "Nie udalo sie oznaczyc duplikatow," 20
e2e_screen | grep -qF "as.dbf i dow.dbf zostaja bez zmian." || e2e_fail "the window does not say the tables stay"
e2e_screen | grep -qF "Podmienic ?" && e2e_fail "the pass was offered"
e2e_keys t
code=$(e2e_wait_exit 10)
release
[ "$code" = 1 ] || e2e_fail "exit code $code"
for t in AS DOW; do cmp -s "$dir/$t.orig" "$dir/data/$t.DBF" || e2e_fail "$t.DBF changed"; done
passed=$((passed + 1))

# --- no temporary directory for the index sort -------------------------------------
# 60,000 mapping rows are more than one sort run: the build needs its file.
e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
rm -rf "$dir/data"
"$SAMPLE" "$dir/data" --mapping 60000 --as 20 --dow 20 >/dev/null
e2e_start "$dir/data" "TMPDIR=$dir/no-such-directory $MAPKOD_BIN"
e2e_wait_for "Error DBFNTX/1006  Create error: temporary file for mapkod_.ntx" 30
e2e_screen | grep -qF " Quit    Retry    Default " || e2e_fail "buttons are not Quit, Retry and Default"
e2e_screen | grep -qF "PROSZE CZEKAC ..." || e2e_fail "the alert is not over the waiting window"
e2e_keys q
code=$(e2e_wait_exit 10)
[ "$code" = 1 ] || e2e_fail "exit code $code after Quit"
[ -s "$dir/data/error.log" ] || e2e_fail "no error.log"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
