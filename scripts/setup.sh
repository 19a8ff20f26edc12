#!/usr/bin/env bash
# Installs what the tests need and a fresh machine may lack (Debian packages).
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v c++ >/dev/null || need+=(g++)
# The second toolchain that CI builds the crate with: clang++ and libc++.
command -v clang++ >/dev/null || need+=(clang)
[ -e /usr/lib/x86_64-linux-gnu/libc++.so ] || [ -e /usr/lib/libc++.so ] || need+=(libc++-dev)
[ -e /usr/lib/x86_64-linux-gnu/libc++abi.so ] || [ -e /usr/lib/libc++abi.so ] || need+=(libc++abi-dev)
command -v clang-tidy >/dev/null || need+=(clang-tidy)
[ -e /usr/lib/x86_64-linux-gnu/cmake/GTest ] || [ -e /usr/lib/cmake/GTest ] || need+=(libgtest-dev)
[ -e /usr/lib/x86_64-linux-gnu/cmake/benchmark ] || [ -e /usr/lib/cmake/benchmark ] || need+=(libbenchmark-dev)
# The oldest Rust the crates support (Debian's rustc/cargo, the 1.63 line),
# beside whatever toolchain is first on PATH.
[ -x /usr/bin/rustc ] || need+=(rustc)
[ -x /usr/bin/cargo ] || need+=(cargo)
# scripts/doc_links.py, the check of the generated documentation's links,
# and the audit's test, which validates its SARIF against the schema in
# tests/cli/audit.
command -v python3 >/dev/null || need+=(python3)
python3 -c 'import jsonschema' 2>/dev/null || need+=(python3-jsonschema)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q "${need[@]}"
fi
