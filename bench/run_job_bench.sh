#!/usr/bin/env bash
# The whole job against the reference floor, on generated tables.
#
#   bench/run_job_bench.sh [BUILD_DIR]        (make bench-job runs it)
#
# Environment: MAPPING (100000), AS (100000), DOW (1000000) rows; RUNS (9)
# rounds; VARIANTS ("headless tmux floor floor-sync cp cat"); DATA (where the generated
# tables are kept between runs; default under $TMPDIR); BEFORE (the build
# directory of the binary before a change: adds the variants headless-before
# and tmux-before, its mapkod-headless and mapkod on the same tables).
#
# In each round every variant runs once, in turn, on a fresh copy of the same
# tables (the copy is not timed):
#   headless  the whole job (report, viewer, confirmation, pass) on the
#             headless terminal, keys Esc and T scripted (mapkod-headless)
#   tmux      the real program in an 80x25 tmux pane; the script presses Esc
#             when the report shows and T at "Podmienic ?"
#   floor     the reference floor (mapkod-floor): the same tables, least work
#   floor-sync  the floor, then the three tables synced to disk (sync -d), as
#             the job's close does with hard commit on; the ratios stay
#             against the plain floor
#   cp        cp of the three tables; cat: cat of them to /dev/null
#   headless-before, tmux-before  the same with the binaries of BEFORE
# The variants run in the order given in odd rounds and in reverse order in
# even rounds, so that no variant always follows the same one.
# Each run is timed by bench/timed_run.py (wall, user + sys from the system's
# accounting of the process, peak resident set from /usr/bin/time).
# The table gives, over the rounds, min / median / max of each variant's
# figures and of its ratio to the floor of the same round. The tmux run waits
# for the script's keys, so its wall time is not comparable: its ratio is by
# CPU time (user + sys of the program), and "after T" is the wall time from
# the key T to the program's end as the script saw it. With BEFORE, the
# median of the per-round CPU ratio of each variant to its "-before" twin
# closes the table: what the change costs.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
MAPPING=${MAPPING:-100000}
AS=${AS:-100000}
DOW=${DOW:-1000000}
RUNS=${RUNS:-9}
VARIANTS=${VARIANTS:-headless tmux floor floor-sync cp cat}
DATA=${DATA:-${TMPDIR:-/tmp}/mapkod-bench-data-$MAPPING-$AS-$DOW}

sample=$build/tools/mapkod-sample
headless=$build/bench/mapkod-headless
floor=$build/bench/mapkod-floor
program=$build/mapkod
if [ -n "${BEFORE:-}" ]; then
  before=$(cd "$BEFORE" && pwd)
  headless_before=$before/bench/mapkod-headless
  program_before=$before/mapkod
  [ "$VARIANTS" != "headless tmux floor floor-sync cp cat" ] ||
    VARIANTS="headless headless-before tmux tmux-before floor"
else
  headless_before=$headless
  program_before=$program
fi
for b in "$sample" "$headless" "$floor" "$program" "$headless_before" "$program_before"; do
  [ -x "$b" ] || { echo "missing $b (build first)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }
python=$(command -v /usr/bin/python3 || command -v python3)
timed=("$python" "$(cd "$(dirname "$0")" && pwd)/timed_run.py")
if [[ " $VARIANTS " == *" tmux "* ]] && ! command -v tmux >/dev/null; then
  echo "tmux missing: the tmux variant is left out" >&2
  VARIANTS=${VARIANTS//tmux/}
fi

if [ ! -s "$DATA/DOW.DBF" ]; then
  echo "generating $MAPPING mapping, $AS AS, $DOW DOW rows into $DATA" >&2
  rm -rf "$DATA"
  "$sample" "$DATA" --mapping "$MAPPING" --as "$AS" --dow "$DOW" >/dev/null
fi
tables=("$DATA/MAPKOD.DBF" "$DATA/AS.DBF" "$DATA/DOW.DBF")

scratch=$(mktemp -d)
sock="mapkod-bench-$$"
cleanup() {
  tmux -L "$sock" kill-server >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
results=$scratch/results  # variant round wall cpu peak_kib [after_t]
: >"$results"

# The copy is synced before the run: a page still being written back makes
# a write to it wait, which would charge the copy's cost to the run.
fresh_copy() {
  rm -rf "$scratch/work"
  mkdir -p "$scratch/work"
  cp "${tables[@]}" "$scratch/work/"
  sync "$scratch/work"/*
}

now() { date +%s.%N; }

wait_screen() {
  local text=$1 i
  for ((i = 0; i < 6000; i++)); do
    tmux -L "$sock" capture-pane -p -t bench 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  echo "tmux run: did not see '$text'" >&2
  return 1
}

run_tmux() {
  local timing=$1 binary=$2 status=$scratch/tmux-status
  rm -f "$status"
  tmux -L "$sock" new-session -d -s bench -x 80 -y 25 \
    "cd '$scratch/work' && ${timed[*]} '$timing' '$binary'; echo \$? > '$status'; sleep 600"
  tmux -L "$sock" set-option -t bench status off >/dev/null
  wait_screen "| NEW_INDEKS |"
  tmux -L "$sock" send-keys -t bench Escape
  wait_screen "Podmienic ?"
  local t0
  t0=$(now)
  tmux -L "$sock" send-keys -t bench t
  while [ ! -s "$status" ]; do sleep 0.02; done
  after_t=$(awk -v a="$(now)" -v b="$t0" 'BEGIN { printf "%.3f", a - b }')
  tmux -L "$sock" kill-session -t bench >/dev/null 2>&1 || true
  [ "$(cat "$status")" = 0 ] || { echo "tmux run ended with $(cat "$status")" >&2; return 1; }
}

run_variant() {
  local v=$1 round=$2 timing=$scratch/timing
  after_t=""
  case $v in
    headless)
      fresh_copy
      "${timed[@]}" "$timing" "$headless" "$scratch/work" ;;
    headless-before)
      fresh_copy
      "${timed[@]}" "$timing" "$headless_before" "$scratch/work" ;;
    floor)
      fresh_copy
      "${timed[@]}" "$timing" "$floor" "$scratch/work" >/dev/null ;;
    floor-sync)
      fresh_copy
      "${timed[@]}" "$timing" sh -c '"$1" "$2" >/dev/null && sync -d "$2"/*.DBF' sh "$floor" "$scratch/work" ;;
    tmux)
      fresh_copy
      run_tmux "$timing" "$program" ;;
    tmux-before)
      fresh_copy
      run_tmux "$timing" "$program_before" ;;
    cp)
      rm -rf "$scratch/copy"
      mkdir -p "$scratch/copy"
      "${timed[@]}" "$timing" cp "${tables[@]}" "$scratch/copy/" ;;
    cat)
      "${timed[@]}" "$timing" cat "${tables[@]}" >/dev/null ;;
    *) echo "unknown variant $v" >&2; exit 2 ;;
  esac
  local wall user sys peak code
  read -r wall user sys peak code <"$timing"
  [ "$code" = 0 ] || { echo "$v run $round ended with exit code $code" >&2; exit 1; }
  echo "$v $round $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $peak ${after_t}" >>"$results"
}

# The load average goes with the figures: the floor, all memory access,
# gains more from a quiet machine than the job does.
load() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || uptime; }
echo "mapkod job bench: $MAPPING mapping, $AS AS, $DOW DOW rows; $RUNS rounds; $(nproc) CPUs; load average $(load)" >&2
[ -z "${BEFORE:-}" ] || echo "before: $before" >&2
read -ra order <<<"$VARIANTS"
for ((round = 1; round <= RUNS; round++)); do
  if ((round % 2)); then
    for ((i = 0; i < ${#order[@]}; i++)); do run_variant "${order[i]}" "$round"; done
  else
    for ((i = ${#order[@]} - 1; i >= 0; i--)); do run_variant "${order[i]}" "$round"; done
  fi
  echo "round $round done" >&2
done

echo "load average at the end: $(load)" >&2

# The summary: per variant, min/median/max of wall, cpu, the ratios to the
# floor of the same round, and the peak memory.
awk -v variants="$VARIANTS" '
  function stats(arr, n,    i, j, t, s) {
    for (i = 1; i <= n; i++) s[i] = arr[i]
    for (i = 2; i <= n; i++) { t = s[i]; for (j = i - 1; j >= 1 && s[j] > t; j--) s[j + 1] = s[j]; s[j + 1] = t }
    med = n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
    return sprintf("%.3f / %.3f / %.3f", s[1], med, s[n])
  }
  { v = $1; r = $2; wall[v, r] = $3; cpu[v, r] = $4; peak[v, r] = $5; aft[v, r] = $6; rounds[r] = 1 }
  END {
    printf "%-16s %-26s %-26s %-26s %-26s %-10s %s\n", "variant", "wall s (min/med/max)", "cpu s", \
      "wall / floor", "cpu / floor", "peak MiB", "after T s"
    nv = split(variants, vs, " ")
    for (k = 1; k <= nv; k++) {
      v = vs[k]; n = 0; delete W; delete C; delete RW; delete RC; delete A; pk = 0; na = 0
      for (r in rounds) {
        if (!((v, r) in wall)) continue
        n++; W[n] = wall[v, r]; C[n] = cpu[v, r]
        RW[n] = wall["floor", r] > 0 ? wall[v, r] / wall["floor", r] : 0
        RC[n] = cpu["floor", r] > 0 ? cpu[v, r] / cpu["floor", r] : 0
        if (peak[v, r] / 1024 > pk) pk = peak[v, r] / 1024
        if (aft[v, r] != "") { na++; A[na] = aft[v, r] }
      }
      if (n == 0) continue
      printf "%-16s %-26s %-26s %-26s %-26s %-10.1f %s\n", v, stats(W, n), stats(C, n), \
        (v ~ /^tmux/ ? "(waits for keys)" : stats(RW, n)), stats(RC, n), pk, (na ? stats(A, na) : "")
    }
    for (k = 1; k <= nv; k++) {
      v = vs[k]; n = 0; delete RB
      for (r in rounds)
        if (((v, r) in cpu) && ((v "-before", r) in cpu) && cpu[v "-before", r] > 0) {
          n++; RB[n] = cpu[v, r] / cpu[v "-before", r]
        }
      if (n) printf "%s cpu / %s-before cpu (min/med/max): %s\n", v, v, stats(RB, n)
    }
  }' "$results"
