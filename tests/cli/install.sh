#!/usr/bin/env bash
# `cmake --install` installs purgify-expand and nothing else, and a CMake
# build of the tool alone needs neither GoogleTest nor Google Benchmark.
set -euo pipefail
build=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

cmake --install "$build" --prefix "$dir/prefix" >/dev/null
installed=$(cd "$dir/prefix" && find . -type f | sort)
if [ "$installed" != "./bin/purgify-expand" ]; then
  printf 'FAIL installed files:\n%s\n' "$installed"
  fail=1
fi
grep -q '^usage: purgify-expand' <<<"$("$dir/prefix/bin/purgify-expand" --help)" ||
  { echo "FAIL the installed tool does not run"; fail=1; }

# Configured as the README says for the tool alone, with both libraries
# made unfindable.
if ! cmake -S "$root" -B "$dir/cli" -DCMAKE_BUILD_TYPE=Release -DPURGIFY_TESTS=OFF \
  -DPURGIFY_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$dir/log" 2>&1; then
  cat "$dir/log"
  echo "FAIL configure without GoogleTest and Google Benchmark"
  fail=1
fi
exit $fail
