//! The toolchain's IDE proc-macro server loads the built library and lists
//! both derives, in table order.
//!
//! The server reads one JSON request per line on stdin and answers one per
//! line on stdout; it refuses to run unless RUST_ANALYZER_INTERNALS_DO_NOT_USE
//! is set. Skipped when the toolchain has no such server.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::{BufRead, BufReader, Write};
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

mod support;

fn server() -> Option<PathBuf> {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let output = Command::new(rustc)
        .args(["--print", "sysroot"])
        .output()
        .ok()?;
    let sysroot = String::from_utf8(output.stdout).ok()?;
    let path = Path::new(sysroot.trim())
        .join("libexec")
        .join("rust-analyzer-proc-macro-srv");
    if path.is_file() {
        Some(path)
    } else {
        None
    }
}

/// The derive's dylib that this test was linked with: the newest one beside
/// the test executable.
fn derive_dylib() -> PathBuf {
    let exe = env::current_exe().expect("no path to the test executable");
    let deps = exe.parent().expect("test executable has no directory");
    let prefix = format!("{}purgify_derive-", env::consts::DLL_PREFIX);
    let suffix = format!(".{}", env::consts::DLL_EXTENSION);
    let entries = fs::read_dir(deps).expect("cannot list the deps directory");
    entries
        .filter_map(|e| e.ok())
        .filter(|e| {
            let name = e.file_name().to_string_lossy().into_owned();
            name.starts_with(&prefix) && name.ends_with(&suffix)
        })
        .filter_map(|e| Some((e.metadata().ok()?.modified().ok()?, e.path())))
        .max()
        .map(|(_, path)| path)
        .expect("the derive's dylib is not beside the test executable")
}

fn json_string(s: &str) -> String {
    let mut out = String::from("\"");
    for c in s.chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            c if (c as u32) < 0x20 => out.push_str(&format!("\\u{:04x}", c as u32)),
            c => out.push(c),
        }
    }
    out.push('"');
    out
}

#[test]
fn ide_server_lists_both_derives() {
    let server = match server() {
        Some(server) => server,
        None => {
            support::skip(
                "ide_server_lists_both_derives",
                "the toolchain has no rust-analyzer-proc-macro-srv",
            );
            return;
        }
    };
    let dylib = derive_dylib();
    let mut child = Command::new(&server)
        .env("RUST_ANALYZER_INTERNALS_DO_NOT_USE", "this is unstable")
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .expect("cannot start the proc-macro server");
    let request = format!(
        "{{\"ListMacros\":{{\"dylib_path\":{}}}}}\n",
        json_string(&dylib.to_string_lossy())
    );
    {
        let mut stdin = child.stdin.take().expect("no stdin");
        stdin
            .write_all(request.as_bytes())
            .expect("cannot write the request");
    }
    let mut line = String::new();
    BufReader::new(child.stdout.take().expect("no stdout"))
        .read_line(&mut line)
        .expect("no answer");
    let status = child.wait().expect("the server did not end");
    assert!(status.success(), "server failed: {}", status);
    let compact: String = line.chars().filter(|c| !c.is_whitespace()).collect();
    assert_eq!(
        compact,
        r#"{"ListMacros":{"Ok":[["Purgify","CustomDerive"],["PurgifyOnDrop","CustomDerive"]]}}"#,
        "answer to {}",
        request
    );
}
