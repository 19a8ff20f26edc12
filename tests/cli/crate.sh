#!/usr/bin/env bash
# purgify-expand CRATE on the fixture crate: every module file reached from
# src/lib.rs (beside a mod-rs file, in the directory of a non-mod-rs one,
# through #[path] and inline modules), headers with module paths and
# positions, and the notes on standard error. Golden files beside this
# script; PURGIFY_UPDATE_GOLDEN=1 rewrites them from the current output.
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cd "$(dirname "$0")"
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$exe" fixture >"$out" 2>"$err"
if [ "${PURGIFY_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$out" fixture.stdout
  cp "$err" fixture.stderr
  exit 0
fi
fail=0
diff -u fixture.stdout "$out" || fail=1
diff -u fixture.stderr "$err" || fail=1
exit $fail
