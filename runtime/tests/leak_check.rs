//! The leak check of the `testing` feature in a user's crate, as its docs
//! ask users to set it up: `cargo test` of a crate whose test binaries have
//! `Scanner` as their global allocator, in a debug build and in a release
//! build with fat LTO. The planted leaks of `fixtures/leak_check/cases.rs`
//! are found and their mended twins pass, under `Scanner<System>` and under
//! `ZeroingAlloc<Scanner<System>>`; checks run on several threads at once;
//! and the test file of the README and the module docs passes as written.
//!
//! `release_wipe.rs` keeps a scanner of its own, below Rust at the C
//! allocator: it checks the runtime's wipes as the optimiser treats them
//! under the system's `malloc`, which a Rust global allocator that LTO can
//! see into would change.

mod crates;

use crates::{cargo, runtime_dir, runtime_path, stderr, stdout, write_crate};
use std::fs;

const CASES_RS: &str = include_str!("fixtures/leak_check/cases.rs");
const PLAIN_RS: &str = include_str!("fixtures/leak_check/plain.rs");
const ZEROING_RS: &str = include_str!("fixtures/leak_check/zeroing.rs");

const RELEASE: &str =
    "[profile.release]\nopt-level = 3\nlto = \"fat\"\ncodegen-units = 1\ndebug = false\n";

/// The body of the first block fenced by `open` and a closing fence after
/// the line `after`, in `lines` already stripped of comment markers.
fn block_after(lines: &[String], after: &str, open: &str) -> String {
    let from = lines
        .iter()
        .position(|l| l == after)
        .unwrap_or_else(|| panic!("no line {:?}", after));
    let start = from
        + lines[from..]
            .iter()
            .position(|l| l == open)
            .unwrap_or_else(|| panic!("no {} after {:?}", open, after));
    let len = lines[start + 1..]
        .iter()
        .position(|l| l == "```")
        .expect("a block that is not closed");
    lines[start + 1..start + 1 + len].join("\n") + "\n"
}

/// The user's test file, as the README shows it; the module docs show the
/// same.
fn documented_test_file() -> String {
    let readme = fs::read_to_string(runtime_dir().join("README.md")).unwrap();
    let readme: Vec<String> = readme.lines().map(String::from).collect();
    let file = block_after(&readme, "## Checking that your secrets are gone", "```rust");
    let module = fs::read_to_string(runtime_dir().join("src/testing/mod.rs")).unwrap();
    let module: Vec<String> = module
        .lines()
        .filter_map(|l| l.strip_prefix("//!"))
        .map(|l| l.strip_prefix(' ').unwrap_or(l).to_string())
        // Lines that the docs hide: the doc test's own.
        .filter(|l| l != "#" && !l.starts_with("# "))
        .collect();
    let in_docs = block_after(
        &module,
        "A test file (`tests/secrets.rs`), complete:",
        "```rust,test_harness",
    );
    assert_eq!(
        file, in_docs,
        "the README and the module docs show different test files"
    );
    file
}

#[test]
fn users_leak_checks_find_planted_leaks_in_release_and_debug_builds() {
    if !cfg!(all(
        target_os = "linux",
        any(target_arch = "x86_64", target_arch = "aarch64")
    )) {
        eprintln!("skipped: the fixture's cases scan the stack, on Linux on x86-64 and AArch64");
        return;
    }
    let deps = format!(
        "[dependencies]\npurgify = {{ path = {}, features = [\"derive\", \"testing\"] }}\n\n{}",
        runtime_path(),
        RELEASE
    );
    let secrets = documented_test_file();
    let dir = write_crate(
        "leak_check",
        &deps,
        &[
            ("src/lib.rs", ""),
            ("tests/cases/mod.rs", CASES_RS),
            ("tests/plain.rs", PLAIN_RS),
            ("tests/zeroing.rs", ZEROING_RS),
            ("tests/secrets.rs", &secrets),
        ],
    );
    for profile in [&["test"][..], &["test", "--release"][..]] {
        let run = cargo(&dir, profile);
        let out = stdout(&run);
        assert!(
            run.status.success(),
            "{:?} failed:\n{}\n{}",
            profile,
            out,
            stderr(&run)
        );
        // Each test binary ran and passed: plain, secrets and zeroing; the
        // library's own (empty) and its doc tests print results too.
        let passed: usize = out
            .lines()
            .filter_map(|l| l.strip_prefix("test result: ok. "))
            .filter_map(|l| l.split(' ').next()?.parse::<usize>().ok())
            .sum();
        assert_eq!(passed, 4 + 2 + 1, "{:?}:\n{}", profile, out);
    }
}
