#!/bin/sh
# Builds purgify-expand with a C++17 compiler alone: no CMake, GoogleTest or
# Google Benchmark. Usage: sh cli/build.sh [OUTPUT] (default ./purgify-expand);
# CXX and CXXFLAGS as usual (default: c++, -O2). The same as
#   c++ -std=c++17 -O2 -Isrc src/*/*.cpp cli/*.cpp -o purgify-expand
# run at the top of the repository.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# Word splitting of CXX and CXXFLAGS is wanted: they may hold several words.
# shellcheck disable=SC2086
exec ${CXX:-c++} -std=c++17 ${CXXFLAGS:--O2} -I"$root/src" "$root"/src/*/*.cpp "$root"/cli/*.cpp \
  -o "${1:-purgify-expand}"
