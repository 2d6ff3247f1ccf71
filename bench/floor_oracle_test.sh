#!/usr/bin/env bash
# The reference floor as an oracle for the job: on copies of the same tables,
# the whole job (headless, keys Esc and T) and the floor must leave MAPKOD.DBF,
# AS.DBF and DOW.DBF byte for byte the same. Each case also requires the
# floor's counts to show that the rules it is meant to exercise were met (a
# case where nothing was replaced or held back would prove nothing).
#
# Needs FLOOR_BIN, HEADLESS_BIN, EDGE_SAMPLE_BIN and SAMPLE_BIN (set by ctest).
set -euo pipefail
: "${FLOOR_BIN:?}" "${HEADLESS_BIN:?}" "${EDGE_SAMPLE_BIN:?}" "${SAMPLE_BIN:?}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# check_case NAME "COUNT ..." GENERATOR [ARGS...]: the counts named must be
# above zero in the floor's --stats output.
check_case() {
  case_name=$1
  local expected=$2
  shift 2
  local generator=$1
  shift
  local dir=$work/$case_name
  mkdir -p "$dir/src"
  if ! "$generator" "$dir/src" "$@" >"$dir/generate.log" 2>&1; then
    fail "generator failed: $(cat "$dir/generate.log")"
    return
  fi
  cp -r "$dir/src" "$dir/job"
  cp -r "$dir/src" "$dir/floor"
  if ! (cd "$dir/job" && "$HEADLESS_BIN") >"$dir/job.log" 2>&1; then
    fail "job failed: $(cat "$dir/job.log")"
    return
  fi
  if ! "$FLOOR_BIN" --stats "$dir/floor" >"$dir/stats" 2>"$dir/floor.log"; then
    fail "floor failed: $(cat "$dir/floor.log")"
    return
  fi
  local table
  for table in MAPKOD AS DOW; do
    if ! cmp -s "$dir/job/$table.DBF" "$dir/floor/$table.DBF"; then
      fail "$table.DBF differs between the job and the floor: $(cmp "$dir/job/$table.DBF" "$dir/floor/$table.DBF" 2>&1 | head -1)"
    fi
  done
  local name value
  for name in $expected; do
    value=$(awk -v n="$name" '$1 == n { print $2 }' "$dir/stats")
    if [ -z "$value" ] || [ "$value" -le 0 ]; then
      fail "the data did not reach the rule behind $name (value '${value:-none}')"
    fi
  done
  echo "ok   [$case_name] $(tr '\n' ' ' <"$dir/stats")"
}

sizes=(--mapping 12000 --as 2000 --dow 8000)

# Equal widths: repeated keys around record 10000, groups, deleted and
# blank-coded rows, chains; the hash path of the floor.
check_case edge \
  "mapping.marked mapping.deleted mapping.groups_reordered DOW.keys_reordered DOW.hashed DOW.held DOW.no_code DOW.replaced DOW.deleted AS.replaced" \
  "$EDGE_SAMPLE_BIN" "${sizes[@]}"
check_case edge-seed2 "mapping.marked DOW.held DOW.replaced AS.replaced" "$EDGE_SAMPLE_BIN" "${sizes[@]}" --seed 2
# The report's start value: the first new code in order begins with it.
check_case first-ampersand "mapping.first_marked DOW.replaced" \
  "$EDGE_SAMPLE_BIN" "${sizes[@]}" --seed 3 --first-ampersand
# Wider target code: the seek text reaches into the record-number part of the
# key; longer new codes are cut to the target field; a wider SWW.
check_case wide-target "DOW.found DOW.replaced" \
  "$EDGE_SAMPLE_BIN" "${sizes[@]}" --target-widths 1,10 --new-width 12 --sww-width 3
# Narrower target code: it matches every mapping code that begins with it.
check_case narrow-target "DOW.found DOW.replaced" \
  "$EDGE_SAMPLE_BIN" "${sizes[@]}" --target-widths 1,6 --new-width 6
# A two-character warehouse on both sides.
check_case wide-warehouse "DOW.hashed DOW.replaced" \
  "$EDGE_SAMPLE_BIN" "${sizes[@]}" --mapping-widths 2,8 --target-widths 2,8
# The program's own sample data: the hand-made set and the generated one the
# benchmark times.
check_case sample-small "mapping.marked AS.replaced DOW.replaced DOW.held" "$SAMPLE_BIN"
check_case sample-large "DOW.replaced AS.replaced" "$SAMPLE_BIN" "${sizes[@]}"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
