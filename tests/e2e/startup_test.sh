#!/usr/bin/env bash
# Started in a directory without a mapping table, the program says so on row 2
# (rows 0 and 1 empty), ends with code 0 on a fresh line and leaves the
# directory empty.
source "$(dirname "$0")/lib.sh"

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
e2e_start "$dir"
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
mapfile -t rows < <(e2e_screen)
[ -z "${rows[0]// /}" ] || e2e_fail "row 0 not empty: ${rows[0]}"
[ -z "${rows[1]// /}" ] || e2e_fail "row 1 not empty: ${rows[1]}"
[[ "${rows[2]}" == "Brak pliku mapkod.dbf"* ]] || e2e_fail "row 2 is: ${rows[2]}"
e2e_expect_fresh_line
rm -f "$dir/.e2e-status"
[ -z "$(ls -A "$dir")" ] || e2e_fail "directory not empty: $(ls -A "$dir")"
echo "1 passed, 0 failed"
