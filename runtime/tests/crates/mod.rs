//! Writes small crates that depend on this runtime by path and builds or
//! runs them with the real compiler, offline.
//!
//! They live under the test target's temporary directory and share one
//! target directory with the derive crate's own tests of that kind, so the
//! derive (and its C++ core) is built once per profile.

#![allow(dead_code)]

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::Mutex;

/// One cargo at a time in this test binary: the builds share a target
/// directory, and cargo would only make the others wait for its lock.
static CARGO_LOCK: Mutex<()> = Mutex::new(());

/// The runtime crate's directory: these tests are the package tests/repo.
pub fn runtime_dir() -> PathBuf {
    let manifest_dir = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    manifest_dir.join("../..").canonicalize().expect("no runtime crate two levels up")
}

/// The derive crate's directory.
pub fn derive_dir() -> PathBuf {
    runtime_dir()
        .parent()
        .expect("the runtime lives inside the derive crate")
        .to_path_buf()
}

pub fn crates_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("purgify-crates")
}

pub fn target_dir() -> PathBuf {
    crates_dir().join("target")
}

/// A TOML literal string holding `path`.
pub fn toml_path(path: &Path) -> String {
    let path = path.to_str().expect("a test path that is not UTF-8");
    assert!(!path.contains('\''), "a test path with a quote: {}", path);
    format!("'{}'", path)
}

/// Writes the package `name` under the crates directory: a manifest made of
/// its `[package]` table, `rest` (dependencies, profiles, ...) and an empty
/// `[workspace]`, and `files` (paths relative to the package). Files left
/// as they are keep cargo from rebuilding.
pub fn write_crate(name: &str, rest: &str, files: &[(&str, &str)]) -> PathBuf {
    let dir = crates_dir().join(name);
    let manifest = format!(
        "[package]\nname = \"{}\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n{}\n\n\
         # Not a member of the project's workspace.\n[workspace]\n",
        name, rest
    );
    let mut all = vec![("Cargo.toml", manifest.as_str())];
    all.extend_from_slice(files);
    for (path, contents) in all {
        let path = dir.join(path);
        fs::create_dir_all(path.parent().unwrap()).expect("cannot create a test crate directory");
        if fs::read_to_string(&path).ok().as_deref() != Some(contents) {
            fs::write(&path, contents)
                .unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
        }
    }
    dir
}

/// `path = "..."` of the runtime, for a dependency table.
pub fn runtime_path() -> String {
    toml_path(&runtime_dir())
}

/// `path = "..."` of the derive crate, for a dependency table.
pub fn derive_path() -> String {
    toml_path(&derive_dir())
}

/// Runs `cargo ARGS --offline` in `dir` with the shared target directory.
pub fn cargo(dir: &Path, args: &[&str]) -> Output {
    let cargo = env::var_os("CARGO").unwrap_or_else(|| OsString::from("cargo"));
    let _guard = CARGO_LOCK
        .lock()
        .unwrap_or_else(|poisoned| poisoned.into_inner());
    Command::new(cargo)
        .args(args)
        .args(["--offline", "--quiet", "--color", "never"])
        .current_dir(dir)
        .env("CARGO_TARGET_DIR", target_dir())
        .env("CARGO_TERM_COLOR", "never")
        // The same flags for every build, whatever the outer build used, so
        // that the derive is not rebuilt between cases.
        .env_remove("RUSTFLAGS")
        .env_remove("CARGO_ENCODED_RUSTFLAGS")
        .env_remove("CARGO_BUILD_RUSTFLAGS")
        .output()
        .expect("cannot run cargo")
}

pub fn stderr(output: &Output) -> String {
    String::from_utf8_lossy(&output.stderr).into_owned()
}

pub fn stdout(output: &Output) -> String {
    String::from_utf8_lossy(&output.stdout).into_owned()
}
