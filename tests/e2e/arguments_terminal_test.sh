#!/usr/bin/env bash
# The program's arguments in a terminal: --help, -h, /? and --version print
# their text and end with 0, an unknown argument is refused with 2; the
# terminal's settings stay as they were and no file of the data directory is
# touched, even though a terminal and the job's tables are there.
source "$(dirname "$0")/lib.sh"
: "${MAPKOD_BINARY_DIR:?}"
SAMPLE="$MAPKOD_BINARY_DIR/tools/mapkod-sample"

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
"$SAMPLE" "$work/data" >/dev/null
cp -a "$work/data" "$work/orig"
passed=0

# in_terminal ARG EXIT_CODE TEXT: runs the program with ARG in a fresh pane,
# in the data directory, and checks its exit code and a text on the screen.
in_terminal() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
  rm -f "$work/stty.before" "$work/stty.after"
  e2e_start "$work" "cd data && stty -a > ../stty.before; $MAPKOD_BIN $(printf %q "$1"); r=\$?; stty -a > ../stty.after; (exit \$r)"
  local code
  code=$(e2e_wait_exit 10)
  [ "$code" = "$2" ] || e2e_fail "$1: exit code $code, expected $2"
  e2e_screen | grep -qF -- "$3" || e2e_fail "$1: not on the screen: $3"
  cmp -s "$work/stty.before" "$work/stty.after" || e2e_fail "$1: terminal settings changed"
  diff -r "$work/orig" "$work/data" >&2 || e2e_fail "$1: the data directory changed"
  passed=$((passed + 1))
}

for arg in --help -h /?; do
  in_terminal "$arg" 0 "  2  nieznany argument albo blad wewnetrzny"
done
in_terminal --version 0 "mapkod "
in_terminal --start 2 'mapkod: nieznany argument "--start"; opis: mapkod --help'

echo "$passed passed, 0 failed"
