#!/usr/bin/env bash
# cli/build.sh, the build with a C++ compiler alone, makes a tool that
# prints what the CMake-built one prints.
set -euo pipefail
exe=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# -O0: the fastest to build; the output does not depend on it.
CXXFLAGS=-O0 sh "$root/cli/build.sh" "$dir/purgify-expand"
cd "$root/tests/cli"
if ! diff <("$exe" fixture 2>&1) <("$dir/purgify-expand" fixture 2>&1); then
  echo "FAIL the tool built by cli/build.sh prints something else"
  exit 1
fi
