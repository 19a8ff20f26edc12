#!/usr/bin/env bash
# Every test of the project, set-up included: the C++ suite (plain and under
# ASan/UBSan/LSan) and the Rust tests, which build small crates with the real
# compiler.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --workflow --preset dev
cmake --workflow --preset asan
cargo test --workspace --offline
