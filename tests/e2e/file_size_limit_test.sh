#!/usr/bin/env bash
# A file-size limit (ulimit -f) below what the job writes: the write that
# passes it fails and is reported as a write error on a full disk (DOS error
# 39) instead of the signal killing the program; Quit then ends it with code
# 1, error.log written, and the terminal settings as they were before.
source "$(dirname "$0")/lib.sh"
: "${MAPKOD_BINARY_DIR:?}"
SAMPLE="$MAPKOD_BINARY_DIR/tools/mapkod-sample"

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
"$SAMPLE" "$dir/data" >/dev/null
# 1 KiB: the index files' first page lies beyond it, and so do the last
# records of the mapping table.
e2e_start "$dir/data" "stty -g > '$dir/stty.before'; (ulimit -f 1; exec '$MAPKOD_BIN'); s=\$?; stty -g > '$dir/stty.after'; (exit \$s)"
e2e_wait_settled -t 20 "Write error" "(DOS Error 39)"
e2e_keys q
code=$(e2e_wait_exit 20)
[ "$code" = 1 ] || e2e_fail "exit code $code (153 is the file-size signal)"
cmp -s "$dir/stty.before" "$dir/stty.after" || e2e_fail "terminal settings not restored"
[ -s "$dir/data/error.log" ] || e2e_fail "no error.log"
echo "1 passed, 0 failed"
