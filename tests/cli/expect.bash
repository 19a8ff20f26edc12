# Sourced by the CLI test scripts (not a test itself: CTest runs *.sh).
# Sets `fail` when an expectation does not hold; the script ends with
# `exit $fail`.
fail=0
expect() {  # expect NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    fail=1
  fi
}
