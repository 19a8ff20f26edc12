//! Tells the crate whether the compiler reads `#[diagnostic::...]`
//! attributes (Rust 1.78 and later), which older compilers refuse, and
//! whether `std::backtrace` is stable (Rust 1.65 and later), which the
//! `testing` feature's backtraces use.

use std::env;
use std::process::Command;

/// The minor version of a `rustc --version` line ("rustc 1.63.0 (...)").
fn minor_version(line: &str) -> Option<u32> {
    let rest = line.strip_prefix("rustc 1.")?;
    let end = rest.find(|c: char| !c.is_ascii_digit())?;
    rest[..end].parse().ok()
}

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=RUSTC");
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let minor = Command::new(rustc)
        .arg("--version")
        .output()
        .ok()
        .and_then(|out| String::from_utf8(out.stdout).ok())
        .and_then(|line| minor_version(&line))
        .unwrap_or(0);
    // Declared only where cargo knows the instruction (1.80), so that older
    // ones print no warning about it.
    if minor >= 80 {
        println!("cargo:rustc-check-cfg=cfg(purgify_diagnostic)");
        println!("cargo:rustc-check-cfg=cfg(purgify_backtrace)");
    }
    if minor >= 78 {
        println!("cargo:rustc-cfg=purgify_diagnostic");
    }
    if minor >= 65 {
        println!("cargo:rustc-cfg=purgify_backtrace");
    }
}
