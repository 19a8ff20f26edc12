//! Secrets are gone from every freed block in a release build with fat LTO
//! (and in a debug build), seen from the C allocator: `fixtures/wipe_check` defines `malloc`, `free`
//! and the rest itself and scans each block as it is freed. Built once more
//! with `ZeroingAlloc` as the global allocator, even the limits leak
//! nothing.

mod crates;

use crates::{cargo, runtime_path, stderr, stdout, target_dir, toml_path, write_crate};
use std::path::Path;
use std::process::Command;

const MAIN_RS: &str = include_str!("fixtures/wipe_check/main.rs");
const ALLOC_RS: &str = include_str!("fixtures/wipe_check/recording_alloc.rs");

/// The optimisations under which dead stores before a `free` are removed.
const RELEASE: &str =
    "[profile.release]\nopt-level = 3\nlto = \"fat\"\ncodegen-units = 1\ndebug = false\n";

/// One line of the fixture's output.
#[derive(Debug)]
struct Case {
    name: String,
    /// Live blocks that held the secret just before the drop.
    marked: usize,
    /// Of those, the blocks that were freed.
    freed_marked: usize,
    /// Freed blocks still holding the secret.
    leaked: usize,
    /// Freed blocks holding the kept marker.
    kept: usize,
    expect_kept: usize,
    expect_leak: bool,
}

fn parse(line: &str) -> Case {
    let mut words = line.split(' ');
    let name = words.next().unwrap().replace('_', " ");
    let mut field = |key: &str| -> String {
        let word = words
            .next()
            .unwrap_or_else(|| panic!("short line: {}", line));
        word.strip_prefix(key)
            .and_then(|w| w.strip_prefix('='))
            .unwrap_or_else(|| panic!("expected {}= in: {}", key, line))
            .to_string()
    };
    let number = |s: String| s.parse::<usize>().unwrap();
    Case {
        name,
        marked: number(field("marked")),
        freed_marked: number(field("freed_marked")),
        leaked: number(field("leaked")),
        kept: number(field("kept")),
        expect_kept: number(field("expect_kept")),
        expect_leak: field("expect_leak") == "true",
    }
}

/// Builds the fixture in `profile` ("debug" or "release") against the
/// runtime at `runtime` (a dependency table's `path = ...`), with
/// `ZeroingAlloc` as its global allocator if `zeroing`, runs it and returns
/// its cases.
fn run_fixture(package: &str, runtime: &str, profile: &str, zeroing: bool) -> Vec<Case> {
    let deps = format!(
        "[dependencies]\npurgify = {{ path = {}, features = [\"derive\", \"std\"] }}\n\n\
         [features]\nzeroing_alloc = []\n\n{}",
        runtime, RELEASE
    );
    let dir = write_crate(
        package,
        &deps,
        &[
            ("src/main.rs", MAIN_RS),
            ("src/recording_alloc.rs", ALLOC_RS),
        ],
    );
    let mut args = vec!["build"];
    match profile {
        "release" => args.push("--release"),
        "debug" => {}
        other => panic!("unknown profile {:?}", other),
    }
    if zeroing {
        args.extend(["--features", "zeroing_alloc"]);
    }
    let build = cargo(&dir, &args);
    assert!(
        build.status.success(),
        "the fixture does not build ({}):\n{}",
        profile,
        stderr(&build)
    );
    let exe = target_dir().join(profile).join(package);
    let run = Command::new(&exe).output().expect("cannot run the fixture");
    assert!(
        run.status.success(),
        "the fixture failed:\n{}{}",
        stdout(&run),
        stderr(&run)
    );
    let cases: Vec<Case> = stdout(&run).lines().map(parse).collect();
    assert!(!cases.is_empty(), "the fixture printed no cases");
    cases
}

/// The cases that break the guarantee, each with what went wrong.
fn faults(cases: &[Case]) -> Vec<String> {
    let mut out = Vec::new();
    for c in cases {
        if c.marked == 0 && c.expect_kept == 0 {
            out.push(format!(
                "{}: no block held the secret or the kept marker, nothing was checked",
                c.name
            ));
        } else if c.freed_marked != c.marked {
            out.push(format!(
                "{}: {} of {} blocks that held the secret were freed",
                c.name, c.freed_marked, c.marked
            ));
        }
        if c.expect_leak != (c.leaked > 0) {
            out.push(format!(
                "{}: {} freed blocks still held the secret",
                c.name, c.leaked
            ));
        }
        if c.kept != c.expect_kept {
            out.push(format!(
                "{}: {} freed blocks held the kept marker, expected {}",
                c.name, c.kept, c.expect_kept
            ));
        }
    }
    out
}

#[test]
fn freed_blocks_hold_no_secret_in_release_and_debug_builds() {
    if !cfg!(target_os = "linux") {
        // Elsewhere the C library's own calls need not reach the program's
        // `malloc` and `free`.
        eprintln!("skipped: replacing the C allocator is checked on Linux only");
        return;
    }
    // Debug costs one more build of the small fixture: the derive is
    // already built there for the other tests. Each build is its own
    // package, so that none undoes another.
    for (package, zeroing) in [("wipe_check", false), ("wipe_check_zeroing", true)] {
        for profile in ["release", "debug"] {
            let cases = run_fixture(package, &runtime_path(), profile, zeroing);
            let faults = faults(&cases);
            assert!(
                faults.is_empty(),
                "{} {}: {:#?}\n{:#?}",
                package,
                profile,
                faults,
                cases
            );
        }
    }
}

/// The same fixture against a copy of the runtime whose wipes are plain
/// stores without fences: the optimiser removes them, and the harness must
/// see it. Slower (one more release build); run with `--ignored`.
#[test]
#[ignore = "builds a broken copy of the runtime; run by hand with --ignored"]
fn plain_stores_are_caught() {
    let copy = crates::crates_dir().join("purgify-plain-stores");
    let runtime = crates::runtime_dir();
    let src = copy.join("src");
    std::fs::create_dir_all(&src).unwrap();
    let manifest = std::fs::read_to_string(runtime.join("Cargo.toml"))
        .unwrap()
        .replace(
            "path = \"..\"",
            &format!("path = {}", crates::derive_path()),
        );
    std::fs::write(copy.join("Cargo.toml"), manifest + "\n[workspace]\n").unwrap();
    std::fs::copy(runtime.join("build.rs"), copy.join("build.rs")).unwrap();
    // The manifest names the examples and tests, which must exist; only
    // the library is built.
    for dir in ["src", "examples", "tests"] {
        std::fs::create_dir_all(copy.join(dir)).unwrap();
        for entry in std::fs::read_dir(runtime.join(dir)).unwrap() {
            let path = entry.unwrap().path();
            if path.is_dir() {
                continue;
            }
            let text = std::fs::read_to_string(&path).unwrap();
            std::fs::write(copy.join(dir).join(path.file_name().unwrap()), text).unwrap();
        }
    }
    let wipe = std::fs::read_to_string(runtime.join("src/wipe.rs")).unwrap();
    let broken = replace_once(
        &wipe,
        "unsafe { core::ptr::write_volatile(place, value) };",
        "*place = value;",
    );
    let broken = replace_once(
        &broken,
        "compiler_fence(Ordering::SeqCst);",
        "let _ = Ordering::SeqCst;",
    );
    std::fs::write(src.join("wipe.rs"), broken).unwrap();
    let cases = run_fixture(
        "wipe_check_plain_stores",
        &toml_path(Path::new(&copy)),
        "release",
        false,
    );
    let faults = faults(&cases);
    assert!(
        !faults.is_empty(),
        "plain stores went unnoticed: {:#?}",
        cases
    );
    println!("caught: {:#?}", faults);
}

fn replace_once(text: &str, from: &str, to: &str) -> String {
    assert_eq!(
        text.matches(from).count(),
        1,
        "not found once in the runtime: {}",
        from
    );
    text.replace(from, to)
}
