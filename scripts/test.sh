#!/usr/bin/env bash
# Every test of the project: the C++ suite (plain and under ASan/UBSan/LSan)
# and the Rust tests, which build small crates with the real compiler.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset dev
cmake --workflow --preset asan
cargo test --workspace --offline
