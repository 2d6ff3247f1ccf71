#!/usr/bin/env bash
# The manual page renders with man(1) without a single groff warning (-ww),
# and names the program, its options, files and exit status.
set -euo pipefail
source "$(dirname "$0")/../support/need.sh"
: "${MAPKOD_SOURCE_DIR:?}"
page="$MAPKOD_SOURCE_DIR/docs/mapkod.1"
need "man (man-db)" command -v man
need groff command -v groff

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

err=$(mktemp)
trap 'rm -f "$err"' EXIT
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT=-ww man -l "$page" 2>"$err") || fail "man -l failed: $(cat "$err")"
[ ! -s "$err" ] || fail "warnings: $(cat "$err")"
for want in "MAPKOD(1)" "NAME" "SYNOPSIS" "FILES" "EXIT STATUS" "--help" "--version" "MAPKOD.DBF" "zdublowa.prn"; do
  grep -qF -- "$want" <<<"$text" || fail "the page lacks: $want"
done
echo "1 passed, 0 failed"
