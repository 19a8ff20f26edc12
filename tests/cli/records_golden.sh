#!/usr/bin/env bash
# purgify-expand --records over every fuzz seed (one record each): the parse
# check and both derives with spans, against golden files in golden/. A
# change to any token, span or message of these inputs shows here as a diff.
# PURGIFY_UPDATE_GOLDEN=1 rewrites the golden files from the current output.
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=1
for seed in "$here"/../../fuzz/seeds/*.rs; do
  if [ "$first" = 0 ]; then printf '//---\n'; fi
  first=0
  cat "$seed"
done >"$work/seeds.records"
"$exe" --records --check "$work/seeds.records" >"$work/check"
"$exe" --records --derive Purgify --spans "$work/seeds.records" >"$work/purgify"
"$exe" --records --derive PurgifyOnDrop --spans "$work/seeds.records" >"$work/on_drop"
fail=0
for name in check purgify on_drop; do
  if [ "${PURGIFY_UPDATE_GOLDEN:-}" = 1 ]; then
    cp "$work/$name" "$here/golden/seeds.$name"
  else
    diff -u "$here/golden/seeds.$name" "$work/$name" || fail=1
  fi
done
exit $fail
