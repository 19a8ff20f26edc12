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
# Its default output, ./purgify-expand at the top, is ignored by git.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
  ! git -C "$root" check-ignore -q purgify-expand; then
  echo "FAIL ./purgify-expand, what cli/build.sh writes by default, is not in .gitignore"
  exit 1
fi
