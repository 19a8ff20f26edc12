#!/usr/bin/env bash
# The documentation of the workspace as the registry's doc host builds it:
# every feature, `--cfg docsrs` (the feature marks, a nightly feature of
# rustdoc), warnings as errors, broken intra-doc links among them; then
# scripts/doc_links.py follows every link inside the two crates' pages,
# fragments included, which rustdoc does not, and checks the feature marks.
# The nightly toolchain where rustup has one, else the current toolchain with
# RUSTC_BOOTSTRAP=1, which enables nightly features, so that the check
# always runs.
# Usage: bash scripts/doc_check.sh; CARGO_TARGET_DIR (default
# target/doc-check) holds the build and the pages.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${CARGO_TARGET_DIR:-target/doc-check}

if cargo +nightly --version >/dev/null 2>&1; then
  cargo=(cargo +nightly)
else
  echo "doc_check.sh: no nightly toolchain; $(cargo --version) with RUSTC_BOOTSTRAP=1"
  cargo=(cargo)
  export RUSTC_BOOTSTRAP=1
fi
# Pages of items that no longer exist would pass the link check.
rm -rf "$target/doc"
RUSTDOCFLAGS="--cfg docsrs -D warnings" CARGO_TARGET_DIR=$target \
  "${cargo[@]}" doc --workspace --all-features --no-deps --offline
python3 scripts/doc_links.py "$target/doc" purgify purgify_derive
