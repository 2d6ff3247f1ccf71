#!/usr/bin/env bash
# The whole job on the generated sample data: the report in the viewer, Esc,
# "Podmienic ?", then T rewrites exactly the expected codes of AS.DBF and
# DOW.DBF (read back with python3-dbf) and nothing else; N leaves both tables
# byte for byte as they were. Either way the program ends on a fresh line.
source "$(dirname "$0")/lib.sh"
: "${MAPKOD_BINARY_DIR:?}" "${MAPKOD_SOURCE_DIR:?}"
SAMPLE="$MAPKOD_BINARY_DIR/tools/mapkod-sample"
TABLES="/usr/bin/python3 $MAPKOD_SOURCE_DIR/tests/e2e/job_tables.py"
need "python3-dbf (the dbf module of /usr/bin/python3)" /usr/bin/python3 -c "import dbf"

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
passed=0

fresh() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  rm -rf "$dir/data" "$dir/orig"
  "$SAMPLE" "$dir/data" >/dev/null
  cp -r "$dir/data" "$dir/orig"
}

# Through the viewer to the question.
to_question() {
  e2e_start "$dir/data"
  e2e_wait_for "| NEW_INDEKS |"
  e2e_keys Escape
  e2e_wait_for "Podmienic ?"
}

expect_codes() {
  local table=$1 expected=$2 actual
  actual=$($TABLES codes "$dir/data/$table" | tr '\n' '|')
  [ "$actual" = "$expected" ] || e2e_fail "$table codes: $actual, expected $expected"
}

# --- T: replace ---------------------------------------------------------------
fresh
to_question
e2e_keys t
code=$(e2e_wait_exit 30)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_screen | grep -qF "zmieniam A0001    <- N0001          NIE ZMIENIE" || e2e_fail "no kept line"
e2e_screen | grep -qF "zmieniam N0014    <- N0014" || e2e_fail "no replaced line"
e2e_expect_fresh_line
expect_codes AS.DBF " N0001   | N0002   | N0003   | N0010   | N0005   | A0001   | A0007   | A0008   | A0009   | A0010   | N0012   | A0012   | N0013   | N0014   | A0015   | N0016   | A0001   | B0100   |*A0001   |"
expect_codes DOW.DBF " N0001   | N0002   | N0010   | N0001   | A0009   | A0007   | A0008   | A0010   | A0001   | N0013   | A0015   | N0016   | A0001   | B0100   |*A0002   | N0014   |"
for t in AS.DBF DOW.DBF; do
  $TABLES same-but-indeks "$dir/orig/$t" "$dir/data/$t" || e2e_fail "$t changed beyond INDEKS"
done
[ -f "$dir/data/mapkod.ntx" ] && [ -f "$dir/data/mapkod_.ntx" ] || e2e_fail "index files missing"
tail -c 3 "$dir/data/zdublowa.prn" | od -An -tx1 | grep -q "0c 0d 0a" || e2e_fail "report does not end in FF CR LF"
passed=$((passed + 1))

# --- N: nothing changes --------------------------------------------------------
fresh
to_question
e2e_keys n
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_expect_fresh_line
cmp -s "$dir/orig/AS.DBF" "$dir/data/AS.DBF" || e2e_fail "AS.DBF changed"
cmp -s "$dir/orig/DOW.DBF" "$dir/data/DOW.DBF" || e2e_fail "DOW.DBF changed"
[ -f "$dir/data/zdublowa.prn" ] && [ -f "$dir/data/mapkod_.ntx" ] || e2e_fail "report or mapkod_ index missing"
[ ! -e "$dir/data/mapkod.ntx" ] || e2e_fail "mapkod index made without a yes"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
