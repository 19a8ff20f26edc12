//! `cargo purgify expand` prints what the compiler itself makes of the
//! derives: the package fixture's library and a binary with a module file,
//! expanded by `cargo rustc -- -Zunpretty=expanded` (unstable, so allowed
//! with RUSTC_BOOTSTRAP on any toolchain), hold every generated item the
//! tool prints, token for token (formatting aside). The fixture is copied
//! with its path dependencies made absolute, so that the build writes
//! nothing into the repository.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

fn repository() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("..")
}

/// Copies `from` to `to`, each `path = "../.."` of a manifest made absolute
/// against the manifest's own directory.
fn copy_fixture(from: &Path, to: &Path) {
    fs::create_dir_all(to).unwrap();
    for entry in fs::read_dir(from).unwrap() {
        let entry = entry.unwrap();
        let (src, dst) = (entry.path(), to.join(entry.file_name()));
        if entry.file_type().unwrap().is_dir() {
            copy_fixture(&src, &dst);
        } else if entry.file_name() == "Cargo.toml" {
            let text = fs::read_to_string(&src).unwrap();
            let mut out = String::new();
            for line in text.lines() {
                match line.find("path = \"") {
                    Some(i) if line[i + 8..].starts_with("..") => {
                        let rest = &line[i + 8..];
                        let end = rest.find('"').unwrap();
                        let absolute = fs::canonicalize(from.join(&rest[..end])).unwrap();
                        out.push_str(&line[..i + 8]);
                        out.push_str(&absolute.to_string_lossy());
                        out.push_str(&rest[end..]);
                    }
                    _ => out.push_str(line),
                }
                out.push('\n');
            }
            fs::write(&dst, out).unwrap();
        } else if entry.file_name() != "Cargo.lock" {
            fs::copy(&src, &dst).unwrap();
        }
    }
}

fn run(command: &mut Command) -> String {
    let output = command.output().unwrap();
    assert!(output.status.success(), "{:?} failed:\n{}", command, String::from_utf8_lossy(&output.stderr));
    String::from_utf8(output.stdout).unwrap()
}

/// `text` without what formatting changes: blanks, and the comma after a
/// match arm's block, which the compiler's printer leaves out (in the
/// generated items a `}` before a comma ends nothing else).
fn without_blanks(text: &str) -> String {
    let packed: String = text.chars().filter(|c| !c.is_whitespace()).collect();
    packed.replace("},", "}")
}

/// The items the tool printed, each without its header comment.
fn generated_items(expansion: &str) -> Vec<String> {
    let mut items: Vec<String> = Vec::new();
    for line in expansion.lines() {
        if line.starts_with("// ") && line.contains(" at ") {
            items.push(String::new());
        } else if let Some(item) = items.last_mut() {
            item.push_str(line);
            item.push('\n');
        }
    }
    items
}

#[test]
fn generated_items_are_the_compilers() {
    let tmp = PathBuf::from(env!("CARGO_TARGET_TMPDIR"));
    let dir = tmp.join("package-fixture");
    let _ = fs::remove_dir_all(&dir);
    // Kept from run to run: the derive is built once.
    let target_dir = tmp.join("package-fixture-target");
    copy_fixture(&repository().join("tests/cli/package"), &dir);
    let cargo = env::var_os("CARGO").unwrap_or_else(|| OsString::from("cargo"));
    let manifest = dir.join("Cargo.toml");
    // (the tool's target option, cargo rustc's)
    for target in [["--lib", "--lib"], ["--bin=third", "--bin=third"]].iter() {
        let ours = run(Command::new(env!("CARGO_BIN_EXE_cargo-purgify"))
            .args(&["purgify", "expand", "-p", "purgify_package_fixture", target[0], "--manifest-path"])
            .arg(&manifest)
            .env("CARGO", &cargo));
        let theirs = run(Command::new(&cargo)
            .args(&["rustc", "--offline", "--quiet", target[1], "--manifest-path"])
            .arg(&manifest)
            .args(&["--", "-Zunpretty=expanded"])
            .env("RUSTC_BOOTSTRAP", "1")
            .env("CARGO_TARGET_DIR", &target_dir));
        let items = generated_items(&ours);
        assert!(items.len() >= 2, "{} expands to too little:\n{}", target[0], ours);
        let compiler = without_blanks(&theirs);
        for item in items {
            assert!(
                compiler.contains(&without_blanks(&item)),
                "the compiler's expansion of {} lacks\n{}\nit is:\n{}",
                target[1],
                item,
                theirs
            );
        }
    }
}
