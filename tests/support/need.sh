# Source it in a shell test: `need WHAT CHECK...` runs CHECK (quietly) and,
# when it fails, ends the test because WHAT is missing: in CI (CI set and not
# empty) as a failure that names WHAT, elsewhere as a skip. A skip exits with
# 77, which the tests' SKIP_RETURN_CODE makes ctest report as skipped, never
# as passed.
need() {
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then return 0; fi
  if [ -n "${CI:-}" ]; then
    echo "FAIL: missing: $what (CI needs it)" >&2
    exit 1
  fi
  echo "SKIPPED: missing: $what"
  exit 77
}
