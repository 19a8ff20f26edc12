//! Builds small crates that use the derives with the real compiler.
//!
//! Each crate lives in its own directory under the test target's temporary
//! directory and depends on the derive and the runtime by path. All share one
//! target directory, so the derive (and its C++ core) is built once.

#![allow(dead_code)]

pub mod messages;

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::Mutex;

/// One build at a time: they share a target directory, and cargo would only
/// make the others wait for its lock.
static BUILD_LOCK: Mutex<()> = Mutex::new(());

pub struct Build {
    pub success: bool,
    pub stderr: String,
}

/// The derive crate's directory: these tests are the package tests/repo.
fn project_root() -> PathBuf {
    let manifest_dir = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    manifest_dir.join("../..").canonicalize().expect("no derive crate two levels up")
}

fn crates_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("purgify-crates")
}

/// A TOML basic string holding `path`.
fn toml_path(path: &Path) -> String {
    let mut out = String::from("\"");
    for c in path.to_string_lossy().chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            c => out.push(c),
        }
    }
    out.push('"');
    out
}

fn write_if_changed(path: &Path, contents: &str) {
    if fs::read_to_string(path).ok().as_deref() != Some(contents) {
        fs::write(path, contents)
            .unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
    }
}

/// Writes a library crate named `name` with `lib_rs` as its root, in the
/// given edition, and runs `cargo build` on it offline.
pub fn build_crate(name: &str, edition: &str, lib_rs: &str) -> Build {
    build_crate_with(name, edition, lib_rs, false)
}

/// As `build_crate`, and with `unstable` the crate (only it, not the derive)
/// may enable unstable features with `#![feature(...)]` on any toolchain
/// (`RUSTC_BOOTSTRAP` naming the crate), for syntax newer than stable.
pub fn build_crate_with(name: &str, edition: &str, lib_rs: &str, unstable: bool) -> Build {
    let root = project_root();
    let dir = crates_dir().join(name);
    fs::create_dir_all(dir.join("src")).expect("cannot create the test crate's directory");
    let manifest = format!(
        "[package]\nname = \"{name}\"\nversion = \"0.0.0\"\nedition = \"{edition}\"\npublish = false\n\n\
         [dependencies]\npurgify_derive = {{ path = {derive} }}\npurgify = {{ path = {runtime} }}\n\n\
         # Not a member of the project's workspace.\n[workspace]\n",
        name = name,
        edition = edition,
        derive = toml_path(&root),
        runtime = toml_path(&root.join("runtime")),
    );
    write_if_changed(&dir.join("Cargo.toml"), &manifest);
    write_if_changed(&dir.join("src").join("lib.rs"), lib_rs);

    let cargo = env::var_os("CARGO").unwrap_or_else(|| OsString::from("cargo"));
    let _guard = BUILD_LOCK
        .lock()
        .unwrap_or_else(|poisoned| poisoned.into_inner());
    let mut command = Command::new(cargo);
    if unstable {
        command.env("RUSTC_BOOTSTRAP", name);
    }
    let output = command
        .args(["build", "--offline", "--quiet", "--color", "never"])
        .current_dir(&dir)
        .env("CARGO_TARGET_DIR", crates_dir().join("target"))
        .env("CARGO_TERM_COLOR", "never")
        // The same flags for every build, whatever the outer build used, so
        // that the derive is not rebuilt between cases.
        .env_remove("RUSTFLAGS")
        .env_remove("CARGO_ENCODED_RUSTFLAGS")
        .env_remove("CARGO_BUILD_RUSTFLAGS")
        .output()
        .expect("cannot run cargo");
    Build {
        success: output.status.success(),
        stderr: String::from_utf8_lossy(&output.stderr).into_owned(),
    }
}

/// The minor version of the toolchain that builds the test crates: the lower
/// of `cargo`'s and `rustc`'s (`RUSTC` and `CARGO` as cargo passes them).
pub fn toolchain_minor() -> u32 {
    let minor = |var: &str, default: &str| -> u32 {
        let program = env::var_os(var).unwrap_or_else(|| OsString::from(default));
        let output = Command::new(&program)
            .arg("--version")
            .output()
            .unwrap_or_else(|e| panic!("cannot run {:?} --version: {}", program, e));
        let text = String::from_utf8_lossy(&output.stdout).into_owned();
        // "cargo 1.65.0 (...)", "rustc 1.63.0"
        text.split_whitespace()
            .nth(1)
            .and_then(|v| v.split('.').nth(1))
            .and_then(|m| m.parse().ok())
            .unwrap_or_else(|| panic!("no version in {:?}", text))
    };
    minor("CARGO", "cargo").min(minor("RUSTC", "rustc"))
}

/// Says on the terminal that (part of) a test did not run and why. Written
/// to stderr directly: the test harness would swallow `eprintln!` of a test
/// that passes.
pub fn skip(what: &str, reason: &str) {
    let line = format!("skipped: {}: {}\n", what, reason);
    let _ = std::io::stderr().write_all(line.as_bytes());
}

/// The message of a derive that stopped: rustc reports the panic as
/// `= help: message: <text>`.
pub fn stop_message(stderr: &str) -> Option<&str> {
    stderr.lines().find_map(|line| {
        line.split_once("help: message: ")
            .map(|(_, message)| message)
    })
}

/// The text of every `error: ...` or `error[E...]: ...` line, in order.
pub fn errors(stderr: &str) -> Vec<&str> {
    stderr
        .lines()
        .filter_map(|line| {
            let rest = line.strip_prefix("error")?;
            let rest = match rest.strip_prefix('[') {
                Some(code) => &code[code.find(']')? + 1..],
                None => rest,
            };
            rest.strip_prefix(": ")
        })
        .collect()
}

/// The messages of every derive that stopped, in the order rustc reports
/// them.
pub fn stop_messages(stderr: &str) -> Vec<&str> {
    stderr
        .lines()
        .filter_map(|line| {
            line.split_once("help: message: ")
                .map(|(_, message)| message)
        })
        .collect()
}
