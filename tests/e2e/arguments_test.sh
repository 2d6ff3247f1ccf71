#!/usr/bin/env bash
# The program's arguments without a terminal: --help, -h, /?, /h and /help
# (the slash forms in any case) print the usage text, --version the name and
# version, both with exit code 0; any other argument is refused in one line
# naming it, with exit code 2. None of them touches a file of the data
# directory it runs in.
set -euo pipefail
: "${MAPKOD_BIN:?}" "${MAPKOD_BINARY_DIR:?}" "${MAPKOD_SOURCE_DIR:?}" "${MAPKOD_VERSION:?}"
SAMPLE="$MAPKOD_BINARY_DIR/tools/mapkod-sample"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$SAMPLE" "$work/data" >/dev/null
cp -a "$work/data" "$work/orig"
passed=0

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run ARG...: runs the program in the data directory with no terminal at all;
# sets $code, $out, $err.
run() {
  code=0
  (cd "$work/data" && "$MAPKOD_BIN" "$@" </dev/null >"$work/out" 2>"$work/err") || code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  diff -r "$work/orig" "$work/data" >&2 || fail "$*: the data directory changed"
}

# Usage: the same text for all three spellings, about the job, its files and
# the exit codes, no line wider than the 80-column screen.
run --help
help=$out
[ "$code" = 0 ] || fail "--help: exit code $code"
[ -z "$err" ] || fail "--help wrote to stderr: $err"
for line in "Uzycie: mapkod [-h | --help | /? | /h | /help | --version]" \
  "Uruchomiony bez argumentow pracuje w biezacym katalogu danych" \
  "MAPKOD.DBF" "AS.DBF i DOW.DBF" "zdublowa.prn" "mapkod_.ntx i mapkod.ntx" "error.log" \
  "Kody wyjscia:" "  0  praca zakonczona" "  2  nieznany argument"; do
  grep -qF -- "$line" <<<"$help" || fail "--help lacks: $line"
done
wide=$(awk 'length > 79' <<<"$help")
[ -z "$wide" ] || fail "--help lines wider than the screen: $wide"
passed=$((passed + 1))
for arg in -h /? /h /help /H /Help; do
  run "$arg"
  [ "$code" = 0 ] || fail "$arg: exit code $code"
  [ "$out" = "$help" ] || fail "$arg prints other than --help: $out"
  passed=$((passed + 1))
done

# Version: the project's version and, from a git checkout, its commit.
run --version
[ "$code" = 0 ] || fail "--version: exit code $code"
[ -z "$err" ] || fail "--version wrote to stderr: $err"
[[ "$out" =~ ^mapkod\ ([0-9.]+)(\ \(git\ ([0-9a-f]{12})(-dirty)?\))?$ ]] || fail "--version prints: $out"
[ "${BASH_REMATCH[1]}" = "$MAPKOD_VERSION" ] || fail "--version shows ${BASH_REMATCH[1]}, the project is $MAPKOD_VERSION"
if commit=$(git -C "$MAPKOD_SOURCE_DIR" rev-parse --short=12 HEAD 2>/dev/null); then
  [ "${BASH_REMATCH[3]}" = "$commit" ] || fail "--version shows commit '${BASH_REMATCH[3]}', the checkout is at $commit"
fi
passed=$((passed + 1))

# Output that cannot be written is a failure, not a success.
code=0
(cd "$work/data" && "$MAPKOD_BIN" --version >/dev/full 2>/dev/null) || code=$?
[ "$code" = 2 ] || fail "--version into a full disk: exit code $code"
passed=$((passed + 1))

# Anything else: one line on stderr naming the argument, nothing on stdout,
# exit code 2; the first unknown argument is named even beside known ones.
# Control bytes are shown escaped, never sent to the terminal.
esc=$'\e'
for args in "--foo|--foo" "-x|-x" "help|help" "/hh|/hh" "-help|-help" "--help|--bogus|--bogus" "|" "${esc}[2J|\\x1b[2J"; do
  IFS='|' read -r -a words <<<"$args"
  named=${words[-1]}
  unset 'words[-1]'
  [ ${#words[@]} -gt 0 ] || words=("")
  run "${words[@]}"
  [ "$code" = 2 ] || fail "${words[*]}: exit code $code"
  [ -z "$out" ] || fail "${words[*]}: wrote to stdout: $out"
  [ "$err" = "mapkod: nieznany argument \"$named\"; opis: mapkod --help" ] || fail "${words[*]}: says: $err"
  [[ "$err" != *"$esc"* ]] || fail "an escape byte reached the output"
  passed=$((passed + 1))
done

echo "$passed passed, 0 failed"
