//! The build script under a jobserver: one unit and one compiler per token
//! it holds (its implicit one and those free when it starts), every token
//! given back, and the old way when the jobserver named cannot be used. The script is compiled
//! with rustc and run directly, with a named pipe as the jobserver and a
//! stand-in compiler that records how many compilers run at once. Linux
//! only: there the script can poll a jobserver.
#![cfg(target_os = "linux")]

use std::env;
use std::ffi::OsString;
use std::fs::{self, OpenOptions};
use std::io::{Read, Write};
use std::os::unix::fs::PermissionsExt;
use std::path::{Path, PathBuf};
use std::process::Command;

#[path = "../buildsys/jobserver.rs"]
#[allow(dead_code)]
mod jobserver;
#[path = "../buildsys/toolchain.rs"]
#[allow(dead_code)]
mod toolchain;

use jobserver::{parse_auth, Auth};

const UNITS: usize = 8;

fn work_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("build-jobserver")
}

fn script(dir: &Path, name: &str, body: &str) -> PathBuf {
    let path = dir.join(name);
    fs::write(&path, format!("#!/bin/sh\n{}\n", body)).unwrap();
    fs::set_permissions(&path, fs::Permissions::from_mode(0o755)).unwrap();
    path
}

/// A package's build script (`package` relative to this crate) compiled on
/// its own, as cargo would.
fn build_script(dir: &Path, package: &str) -> PathBuf {
    let exe = dir.join("build-script");
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let out = Command::new(rustc)
        .args(["--edition", "2021", "--crate-name", "build_script_build", "-o"])
        .arg(&exe)
        .arg(Path::new(env!("CARGO_MANIFEST_DIR")).join(package).join("build.rs"))
        .output()
        .expect("cannot run rustc");
    assert!(out.status.success(), "{}", String::from_utf8_lossy(&out.stderr));
    exe
}

/// How the script is told where the jobserver is.
enum Offer {
    /// `--jobserver-auth=fifo:PATH`.
    Fifo,
    /// The pipe opened as descriptors 3 and 4 by a shell, named as make
    /// and cargo name them.
    Fds,
    /// Descriptors that are not open.
    Closed,
}

struct Run {
    /// The script's stderr when it failed.
    failure: Option<String>,
    /// Compilers running at once, as each one saw it when it started.
    most_at_once: usize,
    compiles: usize,
    /// The bytes left in the jobserver after the script ended.
    tokens_after: Vec<u8>,
}

/// Runs the script of `package` with NUM_JOBS=8 (eight units) under a
/// jobserver that holds `tokens` spare bytes.
/// With `missing_compiler`, the compiler named cannot be run.
fn run_script(exe: &Path, dir: &Path, package: &str, offer: Offer, tokens: &[u8], missing_compiler: bool) -> Run {
    let running = dir.join("running");
    let _ = fs::remove_dir_all(&running);
    fs::create_dir_all(&running).unwrap();
    let log = dir.join("compiles.log");
    let _ = fs::remove_file(&log);
    // Marks itself running, counts the marks, works a while, writes the
    // object named after -o.
    let body = format!(
        "mark=\"{run}/$$\"\ntouch \"$mark\"\nls \"{run}\" | wc -l >> \"{log}\"\nsleep 0.5\n\
         while [ $# -gt 1 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\nrm \"$mark\"",
        run = running.display(),
        log = log.display()
    );
    let mut cxx = script(dir, "counting-c++", &body);
    if missing_compiler {
        cxx = dir.join("no-such-c++");
    }
    let ar = script(dir, "quiet-ar", "exit 0");
    let fifo = dir.join("jobserver");
    let _ = fs::remove_file(&fifo);
    let made = Command::new("mkfifo").arg(&fifo).status().expect("cannot run mkfifo");
    assert!(made.success());
    // Open for reading and writing: never blocks, and keeps the pipe alive.
    let mut pipe = OpenOptions::new().read(true).write(true).open(&fifo).unwrap();
    pipe.write_all(tokens).unwrap();
    let out_dir = dir.join("out");
    fs::create_dir_all(&out_dir).unwrap();

    let (mut cmd, flags) = match offer {
        Offer::Fifo => (Command::new(exe), format!("-j --jobserver-auth=fifo:{}", fifo.display())),
        Offer::Fds => {
            let mut sh = Command::new("sh");
            sh.args(["-c", "exec 3<\"$1\" 4>\"$1\"; exec \"$2\"", "sh"]).arg(&fifo).arg(exe);
            (sh, String::from("-j --jobserver-fds=3,4 --jobserver-auth=3,4"))
        }
        Offer::Closed => (Command::new(exe), String::from("-j --jobserver-auth=61,62")),
    };
    // The stand-ins are named for this host, and win over every variable
    // but the exact triple's (which a shell would drop: not a name); the
    // host only picks flags they ignore.
    let host = "x86_64-unknown-linux-gnu";
    let underscored = "x86_64_unknown_linux_gnu";
    for name in ["CXX_x86_64-unknown-linux-gnu", "AR_x86_64-unknown-linux-gnu", "CXXFLAGS", "HOST_CXX", "HOST_CXXFLAGS", "HOST_AR", "PURGIFY_CXX_STDLIB", "OPT_LEVEL"] {
        cmd.env_remove(name);
    }
    let out = cmd
        .current_dir(Path::new(env!("CARGO_MANIFEST_DIR")).join(package))
        .env("CARGO_MAKEFLAGS", flags)
        .env("NUM_JOBS", UNITS.to_string())
        .env("HOST", host)
        .env("OUT_DIR", &out_dir)
        .env(format!("CXX_{}", underscored), &cxx)
        .env(format!("AR_{}", underscored), &ar)
        .output()
        .expect("cannot run the build script");
    let failure = if out.status.success() {
        None
    } else {
        Some(String::from_utf8_lossy(&out.stderr).into_owned())
    };

    // A mark after whatever the script gave back: read up to it.
    pipe.write_all(b"|").unwrap();
    let mut tokens_after = Vec::new();
    let mut byte = [0u8; 1];
    loop {
        pipe.read_exact(&mut byte).unwrap();
        if byte[0] == b'|' {
            break;
        }
        tokens_after.push(byte[0]);
    }
    let counts = fs::read_to_string(&log).unwrap_or_default();
    let mut most_at_once = 0;
    let mut compiles = 0;
    for line in counts.lines() {
        most_at_once = most_at_once.max(line.trim().parse::<usize>().unwrap());
        compiles += 1;
    }
    Run {
        failure,
        most_at_once,
        compiles,
        tokens_after,
    }
}

// One test: the runs share the stand-ins and must not run at once.
#[test]
fn one_compiler_per_token_and_every_token_back() {
    let dir = work_dir();
    fs::create_dir_all(&dir).unwrap();
    let exe = build_script(&dir, "");

    // No spare token: the implicit one alone, one compiler (the core as
    // one unit), and no wait for a token that never comes.
    for offer in [Offer::Fds, Offer::Fifo] {
        let run = run_script(&exe, &dir, "", offer, b"", false);
        assert_eq!(run.failure, None);
        assert_eq!(run.compiles, 1);
        assert_eq!(run.most_at_once, 1);
        assert!(run.tokens_after.is_empty(), "{:?}", run.tokens_after);
    }

    // N spare tokens: N + 1 units, at most N + 1 compilers at once, more
    // than one, and the same bytes back.
    for (offer, tokens) in [(Offer::Fifo, &b"ab"[..]), (Offer::Fds, &b"+++"[..])] {
        let run = run_script(&exe, &dir, "", offer, tokens, false);
        assert_eq!(run.failure, None);
        assert_eq!(run.compiles, tokens.len() + 1);
        assert!(run.most_at_once > 1 && run.most_at_once <= tokens.len() + 1, "{}", run.most_at_once);
        let mut back = run.tokens_after.clone();
        back.sort_unstable();
        assert_eq!(back, tokens, "tokens given back");
    }

    // More tokens than units: no more than the units need are taken.
    let many = run_script(&exe, &dir, "", Offer::Fifo, b"0123456789", false);
    assert_eq!(many.failure, None);
    assert_eq!(many.compiles, UNITS);
    assert!(many.most_at_once > 1 && many.most_at_once <= UNITS, "{}", many.most_at_once);
    let mut back = many.tokens_after.clone();
    back.sort_unstable();
    assert_eq!(back, b"0123456789");

    // A jobserver whose descriptors are not open: the old way, all units at
    // once, none of the tokens touched.
    let run = run_script(&exe, &dir, "", Offer::Closed, b"x", false);
    assert_eq!(run.failure, None);
    assert_eq!(run.compiles, UNITS);
    assert!(run.most_at_once > 1, "{}", run.most_at_once);
    assert_eq!(run.tokens_after, b"x");

    // A compiler that cannot be run: the script fails with its message,
    // after giving back the tokens it took for its units.
    let missing = run_script(&exe, &dir, "", Offer::Fds, b"ab", true);
    let stderr = missing.failure.expect("the script succeeded without a compiler");
    assert!(stderr.contains("no usable C++17 compiler: cannot run `"), "{}", stderr);
    let mut back = missing.tokens_after.clone();
    back.sort_unstable();
    assert_eq!(back, b"ab", "tokens given back");
}

// The CLI's build script runs its compilers the same way, and has more of
// them than tokens: it takes a token when one is free while compilers
// wait, up to NUM_JOBS, and gives every one back. Not in the derive's
// package, which ships this test without the CLI.
#[test]
fn cli_takes_tokens_as_they_come() {
    let package = Path::new(env!("CARGO_MANIFEST_DIR")).join("cli");
    if !package.join("build.rs").is_file() {
        return;
    }
    let mut compiles = UNITS;
    for entry in fs::read_dir(&package).unwrap() {
        if entry.unwrap().file_name().to_string_lossy().ends_with(".cpp") {
            compiles += 1;
        }
    }
    let dir = work_dir().join("cli");
    fs::create_dir_all(&dir).unwrap();
    let exe = build_script(&dir, "cli");
    for (offer, tokens, most) in [(Offer::Fds, &b"ab"[..], 3), (Offer::Fifo, &b"0123456789"[..], UNITS)] {
        let run = run_script(&exe, &dir, "cli", offer, tokens, false);
        assert_eq!(run.failure, None);
        assert_eq!(run.compiles, compiles);
        assert!(run.most_at_once > most / 2 && run.most_at_once <= most, "{}", run.most_at_once);
        let mut back = run.tokens_after.clone();
        back.sort_unstable();
        assert_eq!(back, tokens, "tokens given back");
    }
}

#[test]
fn jobserver_named_by_make_flags() {
    let fds = |r, w| Some(Auth::Fds(r, w));
    let fifo = |p: &str| Some(Auth::Fifo(p.to_string()));
    let cases = [
        ("-j --jobserver-fds=6,7 --jobserver-auth=6,7", fds(6, 7)),
        ("--jobserver-fds=3,4", fds(3, 4)),
        (" -j8\t--jobserver-auth=fifo:/tmp/GMfifo12 ", fifo("/tmp/GMfifo12")),
        // The last one wins, as in make.
        ("--jobserver-auth=3,4 --jobserver-auth=fifo:/tmp/p", fifo("/tmp/p")),
        ("--jobserver-auth=fifo:/tmp/p --jobserver-fds=5,6", fds(5, 6)),
        // None, or none that can be used.
        ("", None),
        ("-j4 -k", None),
        ("--jobserver-auth=-2,-2", None),
        ("--jobserver-auth=3,4 --jobserver-auth=-1,-1", None),
        ("--jobserver-auth=3", None),
        ("--jobserver-auth=3,4,5", None),
        ("--jobserver-auth=,4", None),
        ("--jobserver-auth=3,", None),
        ("--jobserver-auth=fifo:", None),
        ("--jobserver-auth=99999999999,1", None),
        ("--jobserver-authx=3,4", None),
    ];
    for (flags, expected) in cases.iter() {
        assert_eq!(&parse_auth(&toolchain::words(flags)), expected, "{:?}", flags);
    }
}
