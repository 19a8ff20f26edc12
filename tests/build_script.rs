//! The build script with compilers that cannot run or fail, and with
//! a host compiler named by its triple: what it says and what it runs.
//! Stand-in compilers are shell scripts that log their arguments, so Unix
//! only.
#![cfg(unix)]

use std::env;
use std::ffi::OsString;
use std::fs;
use std::os::unix::fs::PermissionsExt;
use std::path::{Path, PathBuf};
use std::process::Command;

struct Run {
    success: bool,
    stderr: String,
    /// One line per run of the stand-in compiler.
    compiles: Vec<String>,
}

fn work_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("build-script")
}

fn host() -> String {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let out = Command::new(rustc).arg("-vV").output().expect("cannot run rustc -vV");
    let text = String::from_utf8_lossy(&out.stdout).into_owned();
    let line = text.lines().find(|l| l.starts_with("host: ")).expect("no host in rustc -vV");
    line["host: ".len()..].trim().to_string()
}

/// A stand-in compiler: logs its arguments, then runs `body`.
fn stand_in(name: &str, body: &str) -> PathBuf {
    let dir = work_dir();
    fs::create_dir_all(&dir).unwrap();
    let path = dir.join(name);
    let script = format!("#!/bin/sh\necho \"$*\" >> \"{}.log\"\n{}\n", path.display(), body);
    fs::write(&path, script).unwrap();
    fs::set_permissions(&path, fs::Permissions::from_mode(0o755)).unwrap();
    path
}

/// `cargo build -p purgify_derive -j2` (so two combined units) with only
/// `vars` choosing the toolchain.
fn build(host: &str, vars: &[(&str, &Path)], logged: &Path) -> Run {
    let log = PathBuf::from(format!("{}.log", logged.display()));
    let _ = fs::remove_file(&log);
    let cargo = env::var_os("CARGO").unwrap_or_else(|| OsString::from("cargo"));
    let mut cmd = Command::new(cargo);
    cmd.args(["build", "--offline", "--color", "never", "-j2", "-p", "purgify_derive"])
        .arg("--manifest-path")
        .arg(Path::new(env!("CARGO_MANIFEST_DIR")).join("Cargo.toml"))
        .env("CARGO_TARGET_DIR", work_dir().join("target"))
        .env_remove("RUSTFLAGS")
        .env_remove("CARGO_ENCODED_RUSTFLAGS");
    let underscored = host.replace('-', "_");
    for var in ["CXX", "CXXFLAGS", "AR"] {
        for name in [format!("{}_{}", var, host), format!("{}_{}", var, underscored), format!("HOST_{}", var), var.to_string()] {
            cmd.env_remove(name);
        }
    }
    cmd.env_remove("PURGIFY_CXX_STDLIB");
    for (name, value) in vars {
        cmd.env(name, value);
    }
    let out = cmd.output().expect("cannot run cargo");
    let compiles = match fs::read_to_string(&log) {
        Ok(text) => text.lines().map(|l| l.to_string()).collect(),
        Err(_) => Vec::new(),
    };
    Run {
        success: out.status.success(),
        stderr: String::from_utf8_lossy(&out.stderr).into_owned(),
        compiles,
    }
}

/// The warnings of the build script (`cargo:warning=`) in cargo's output,
/// apart from cargo's own (such as a newer cargo's manifest keys that an
/// older one reports as unused): `warning: purgify_derive@VERSION: ...` from
/// current cargo, the `warning: ...` lines after "The following warnings
/// were emitted during compilation:" from older ones, and the instructions
/// themselves where cargo shows a failed script's output.
fn build_script_warnings(stderr: &str) -> Vec<&str> {
    let mut found = Vec::new();
    let mut in_list = false;
    for line in stderr.lines() {
        if line == "The following warnings were emitted during compilation:" {
            in_list = true;
        } else if line.starts_with("error") {
            in_list = false;
        }
        let script_warning = line.starts_with("warning: purgify_derive@")
            || (in_list && line.starts_with("warning: "))
            || line.trim_start().starts_with("cargo:warning=");
        if script_warning {
            found.push(line);
        }
    }
    found
}

#[test]
fn build_script_warnings_apart_from_cargos_own() {
    let cases: [(&str, &[&str]); 4] = [
        // Cargo 1.65 reading a manifest that a newer cargo packaged.
        ("warning: unused manifest key: package.autolib\n   Compiling purgify_derive v0.1.0\n", &[]),
        (
            "   Compiling purgify_derive v0.1.0\nwarning: purgify_derive@0.1.0: slow\nwarning: unused manifest key: x\n",
            &["warning: purgify_derive@0.1.0: slow"],
        ),
        (
            "The following warnings were emitted during compilation:\n\nwarning: slow\n\nerror: failed to run custom build command\nwarning: build failed\n",
            &["warning: slow"],
        ),
        ("error: failed\n  --- stdout\n  cargo:rerun-if-env-changed=CXX\n  cargo:warning=slow\n", &["  cargo:warning=slow"]),
    ];
    for (stderr, expected) in cases {
        assert_eq!(build_script_warnings(stderr), expected.to_vec(), "{}", stderr);
    }
}

// One test: the cases share a target directory and must not run at once.
#[test]
fn build_script_messages_and_compiler_choice() {
    let host = host();
    let underscored = host.replace('-', "_");
    let cxx_host = format!("CXX_{}", host);
    let cxx_underscored = format!("CXX_{}", underscored);
    let real = PathBuf::from("c++");

    // A compiler that cannot be run: one error, first, naming the variables.
    let missing = work_dir().join("no-such-c++");
    let run = build(&host, &[("CXX", &missing)], &missing);
    assert!(!run.success);
    let expected = format!("no usable C++17 compiler: cannot run `{}` (from CXX)", missing.display());
    assert_eq!(run.stderr.matches(&expected).count(), 1, "{}", run.stderr);
    let names = format!("{}, {}, HOST_CXX, CXX", cxx_host, cxx_underscored);
    assert!(run.stderr.contains(&names), "{}", run.stderr);
    assert!(!run.stderr.contains("unit"), "{}", run.stderr);
    assert_eq!(build_script_warnings(&run.stderr), Vec::<&str>::new(), "{}", run.stderr);

    // A real error in the code: each unit compiled once, its error reported.
    let failing = stand_in("failing-c++", "echo \"core.cpp:1:1: error: expected ';' before '}' token\" >&2\nexit 1");
    let run = build(&host, &[("CXX", &failing)], &failing);
    assert!(!run.success);
    assert_eq!(run.compiles.len(), 2, "{:?}", run.compiles);
    assert!(run.compiles.iter().all(|c| c.contains("/unit_")), "{:?}", run.compiles);
    assert_eq!(run.stderr.matches("error: expected ';' before '}' token").count(), 2, "{}", run.stderr);
    assert_eq!(run.stderr.matches("failed on the combined unit of src/").count(), 2, "{}", run.stderr);

    // The host's compiler named by its triple wins over HOST_CXX and CXX,
    // the exact triple over the underscored one.
    let vars: [(&str, &Path); 3] = [("CXX", &failing), ("HOST_CXX", &failing), (&cxx_underscored, &real)];
    let run = build(&host, &vars, &failing);
    assert!(run.success, "{}", run.stderr);
    assert!(run.compiles.is_empty(), "{:?}", run.compiles);
    let vars: [(&str, &Path); 3] = [("CXX", &failing), (&cxx_underscored, &failing), (&cxx_host, &real)];
    let run = build(&host, &vars, &failing);
    assert!(run.success, "{}", run.stderr);
    assert!(run.compiles.is_empty(), "{:?}", run.compiles);
}
