//! Every test and example file of the repository is a target of one package
//! of the workspace. The published crates name only what they ship
//! (`autotests = false`, `autoexamples = false`), and the tests that stay in
//! the repository are the packages tests/repo and runtime/tests/repo, which
//! list their files: a new file that none lists would never run.

mod support;

use std::collections::{BTreeMap, BTreeSet};
use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Component, Path, PathBuf};
use std::process::Command;

/// `path` without `.` and `..` components (no symbolic links in between).
fn normal(path: &Path) -> PathBuf {
    let mut out = PathBuf::new();
    for part in path.components() {
        match part {
            Component::CurDir => {}
            Component::ParentDir => {
                out.pop();
            }
            other => out.push(other),
        }
    }
    out
}

/// The `src_path` of every target in `cargo metadata`'s output (the
/// repository's paths need no JSON escapes).
fn target_paths(metadata: &str) -> Vec<PathBuf> {
    let key = "\"src_path\":\"";
    metadata
        .match_indices(key)
        .map(|(at, _)| {
            let rest = &metadata[at + key.len()..];
            normal(Path::new(&rest[..rest.find('"').expect("an unterminated src_path")]))
        })
        .collect()
}

/// The strings of the JSON array `"key":[...]` in `metadata`, if it has one.
fn string_array<'a>(metadata: &'a str, key: &str) -> Option<BTreeSet<&'a str>> {
    let open = format!("\"{}\":[", key);
    let rest = &metadata[metadata.find(&open)? + open.len()..];
    let list = &rest[..rest.find(']')?];
    Some(list.split(',').map(|item| item.trim_matches('"')).filter(|item| !item.is_empty()).collect())
}

fn repository_root() -> PathBuf {
    normal(&Path::new(env!("CARGO_MANIFEST_DIR")).join("../.."))
}

/// `cargo metadata --no-deps` of the workspace.
fn metadata() -> String {
    let cargo = env::var_os("CARGO").unwrap_or_else(|| OsString::from("cargo"));
    let out = Command::new(cargo)
        .args(["metadata", "--no-deps", "--format-version", "1", "--offline", "--manifest-path"])
        .arg(repository_root().join("Cargo.toml"))
        .output()
        .expect("cannot run cargo metadata");
    assert!(out.status.success(), "{}", String::from_utf8_lossy(&out.stderr));
    String::from_utf8(out.stdout).expect("metadata that is not UTF-8")
}

/// A contributor's `cargo test` at the top tests every package.
#[test]
fn cargo_test_at_the_top_tests_every_package() {
    let metadata = metadata();
    let members = string_array(&metadata, "workspace_members").expect("no workspace_members");
    match string_array(&metadata, "workspace_default_members") {
        Some(default) => assert_eq!(default, members, "default-members must be every member"),
        // Cargo 1.71 and later say; the other toolchains' runs check it.
        None => support::skip("default-members", "this cargo's metadata does not list them"),
    }
}

#[test]
fn every_test_and_example_file_is_a_target_of_one_package() {
    let root = repository_root();
    let mut targets: BTreeMap<PathBuf, usize> = BTreeMap::new();
    for path in target_paths(&metadata()) {
        *targets.entry(path).or_insert(0) += 1;
    }
    let mut files = Vec::new();
    for dir in ["tests", "examples", "runtime/tests", "runtime/examples"] {
        for entry in fs::read_dir(root.join(dir)).expect("cannot list a test directory") {
            let path = entry.expect("cannot list a test directory").path();
            if path.extension().map_or(false, |e| e == "rs") {
                files.push(path);
            }
        }
    }
    assert!(files.len() > 10, "too few files found under {}: {:?}", root.display(), files);
    let wrong: Vec<String> = files
        .iter()
        .filter(|f| targets.get(*f) != Some(&1))
        .map(|f| format!("{} ({} targets)", f.display(), targets.get(f).unwrap_or(&0)))
        .collect();
    assert!(
        wrong.is_empty(),
        "each of these must be a [[test]] or [[example]] of exactly one manifest \
         (the published crates' for what they ship, tests/repo/Cargo.toml or \
         runtime/tests/repo/Cargo.toml for the rest): {:#?}",
        wrong
    );
}
