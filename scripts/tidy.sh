#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy over the sources of src/,
# cli/ and tests/cpp/ in a CMake build's compile_commands.json; any finding
# fails.
# Usage: bash scripts/tidy.sh [BUILD_DIR]  (default build/dev, configured
# first); JOBS clang-tidy processes at once (default: the CPUs available).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/dev}
jobs=${JOBS:-$(nproc)}
db=$build/compile_commands.json
if [ ! -f "$db" ]; then
  echo "tidy.sh: no $db; configure $build with CMake first" >&2
  exit 1
fi

# CMake writes each entry's "file" on a line of its own.
files=()
while IFS= read -r file; do
  case "$file" in
    "$root"/src/* | "$root"/cli/* | "$root"/tests/cpp/*) files+=("$file") ;;
  esac
done < <(sed -n 's#^ *"file": "\(.*\)",\{0,1\}$#\1#p' "$db" | sort -u)
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy.sh: $db names no source of src/, cli/ or tests/cpp/" >&2
  exit 1
fi

# The largest first: they take the longest, so the last ones to finish are
# short and the processes end close together.
mapfile -t files < <(ls -S -- "${files[@]}")

# clang's own count of the warnings it parsed past (those of system headers
# included) says nothing; the findings are what is left.
set +e
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>&1 |
  grep -Ev '^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?generated\.$'
status=${PIPESTATUS[1]}
set -e
if [ "$status" -ne 0 ]; then
  echo "tidy.sh: clang-tidy has findings (above) in ${#files[@]} sources of src/, cli/ and tests/cpp/" >&2
  exit 1
fi
echo "tidy.sh: ${#files[@]} sources of src/, cli/ and tests/cpp/ clean"
