#!/usr/bin/env bash
# Every test of the project, set-up included: the C++ suite (plain and under
# ASan/UBSan/LSan) and the Rust tests, which build small crates with the real
# compiler, on the current toolchain and on the oldest supported one.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --workflow --preset dev
cmake --workflow --preset asan
cargo test --workspace --offline
# The minimum supported Rust (rust-version): Debian's toolchain, in its own
# target directory. Its cargo cannot read a version 4 lockfile; the workspace
# has no dependencies, so the one it writes instead holds the same.
msrv=$(sed -n 's/^rust-version = "\(.*\)"$/\1/p' Cargo.toml)
case "$(/usr/bin/rustc --version)" in
  "rustc $msrv."*) ;;
  *) echo "test.sh: /usr/bin/rustc is not Rust $msrv: $(/usr/bin/rustc --version)" >&2; exit 1 ;;
esac
if grep -qx 'version = 4' Cargo.lock 2>/dev/null; then rm Cargo.lock; fi
RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc CARGO_TARGET_DIR=target/msrv \
  /usr/bin/cargo test --workspace --offline
