#!/bin/sh
# Builds purgify-expand with a C++17 compiler alone: no CMake, GoogleTest or
# Google Benchmark. Usage: sh cli/build.sh [OUTPUT] (default ./purgify-expand);
# CXX and CXXFLAGS as usual (default: c++, -O2). The same as
#   c++ -std=c++17 -O2 -Isrc <the sources of src/core_sources.txt> cli/*.cpp
# run at the top of the repository.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-purgify-expand}
# The core's sources: the lines of the list that name a .cpp file (names
# without blanks, relative to src/).
set --
for source in $(sed -n 's#^[[:space:]]*\([^#[:space:]][^[:space:]]*\.cpp\).*#\1#p' \
  "$root/src/core_sources.txt"); do
  set -- "$@" "$root/src/$source"
done
# Word splitting of CXX and CXXFLAGS is wanted: they may hold several words.
# shellcheck disable=SC2086
exec ${CXX:-c++} -std=c++17 ${CXXFLAGS:--O2} -I"$root/src" "$@" "$root"/cli/*.cpp -o "$out"
