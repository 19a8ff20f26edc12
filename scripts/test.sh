#!/usr/bin/env bash
# Every test of the project, set-up included: the C++ suite (plain and under
# ASan/UBSan/LSan), clang-tidy, the core compiled in combined units as
# build.rs does, and the Rust tests, which build small crates with the real
# compiler, on the current toolchain and on the oldest supported one, and
# once more with clang++ and libc++ as the C++ toolchain.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --workflow --preset dev
bash scripts/tidy.sh build/dev
# Each layer as one unit, then the CLI's tests on that build (the suite
# itself runs in the other presets; the Rust tests below run build.rs's
# units); every preset's tests also compile the whole core as one unit.
cmake --workflow --preset unity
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

# The same Rust tests with the other C++ toolchain, chosen the way users do
# (build.rs picks the C++ runtime from -stdlib=libc++); its own target
# directory, so that neither build undoes the other.
CXX=clang++ CXXFLAGS=-stdlib=libc++ CARGO_TARGET_DIR=target/clang-libcxx cargo test --workspace --offline
# The derive really links libc++, not libstdc++.
derive_so=$(ls target/clang-libcxx/debug/deps/libpurgify_derive-*.so | head -n 1)
if ! ldd "$derive_so" | grep -q 'libc++\.so' || ldd "$derive_so" | grep -q 'libstdc++'; then
  echo "error: $derive_so is not linked with libc++ alone:" >&2
  ldd "$derive_so" >&2
  exit 1
fi
