//! What both build scripts do the same way: read the host's toolchain from
//! the environment, run the compilers under cargo's jobserver, report their
//! warnings and failures, archive the objects and link them. `build.rs`
//! (the derive's core) and `cli/build.rs` (the CLI's, with the tools layer
//! and its own sources) include it through `#[path]` beside `toolchain.rs`,
//! `units.rs` and `jobserver.rs`, and say what they build in
//! `crate::BUILDING`, which every failure names.
//!
//! Every clean build of every user compiles this file first, so it stays
//! plain, as `build.rs` says: child processes spawned and waited for, no
//! threads, no sorting or iterator chains, few generic calls.

use std::env;
use std::fs;
use std::io::{self, ErrorKind, Write};
use std::path::Path;
use std::process::{self, Child, Command, Output, Stdio};
use std::time::Duration;

use crate::jobserver::Jobserver;
use crate::toolchain::{self, Family, Tool};
use crate::units;

/// What the build needs, read once.
pub struct Setup {
    pub host: String,
    pub compiler: Tool,
    pub family: Family,
    /// The options of every compile: the fixed ones, which a script
    /// changes or follows with the user's.
    pub flags: Vec<String>,
    /// The user's flags (`CXXFLAGS`).
    pub user: Vec<String>,
    /// `PURGIFY_CXX_STDLIB`.
    pub forced_stdlib: Option<String>,
    pub out_dir: String,
    /// The variables that name the compiler, for the message when it
    /// cannot be run.
    pub cxx_names: Vec<String>,
    /// NUM_JOBS as a number; 2 if it is not one.
    pub jobs: usize,
}

/// Reads the toolchain from the environment, telling cargo which variables
/// to watch; the archiver, if a variable names one, for `archive`. The
/// flags are the fixed ones alone.
pub fn read_setup() -> (Setup, Option<Tool>) {
    let host = match env::var("HOST") {
        Ok(host) => host,
        Err(_) => fail("HOST is not set; build.rs must be run by cargo"),
    };
    let out_dir = match env::var("OUT_DIR") {
        Ok(dir) => dir,
        Err(_) => fail("OUT_DIR is not set (or not UTF-8); build.rs must be run by cargo"),
    };

    let cxx_names = toolchain::env_names("CXX", &host);
    let compiler = match read_env(&cxx_names) {
        Some((name, value)) => toolchain::parse_tool(&value, names_a_file(&value), &name),
        None => toolchain::parse_tool(toolchain::default_compiler(&host), false, ""),
    };
    let family = toolchain::family_of(&compiler);
    let user = match read_env(&toolchain::env_names("CXXFLAGS", &host)) {
        Some((_, value)) => toolchain::words(&value),
        None => Vec::new(),
    };
    let archiver = match read_env(&toolchain::env_names("AR", &host)) {
        Some((name, value)) => Some(toolchain::parse_tool(&value, names_a_file(&value), &name)),
        None => None,
    };
    tell(&["cargo:rerun-if-env-changed=PURGIFY_CXX_STDLIB"]);
    let forced_stdlib = env::var("PURGIFY_CXX_STDLIB").ok();
    // The host's C runtime, which MSVC's compile must match.
    let features = concat(&[",", &env::var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default(), ","]);
    let crt_static = toolchain::has(&features, ",crt-static,");
    let flags = toolchain::base_flags(family, &host, crt_static);

    let mut jobs = 0;
    for &b in env::var("NUM_JOBS").unwrap_or_default().as_bytes() {
        if b < b'0' || b > b'9' || jobs > 1000 {
            jobs = 0;
            break;
        }
        jobs = jobs * 10 + (b - b'0') as usize;
    }
    if jobs == 0 {
        jobs = 2;
    }
    let setup = Setup {
        host,
        compiler,
        family,
        flags,
        user,
        forced_stdlib,
        out_dir,
        cxx_names,
        jobs,
    };
    (setup, archiver)
}

/// The first of `names` that is set, after telling cargo to rerun when any
/// of them changes.
fn read_env(names: &[String]) -> Option<(String, String)> {
    for name in names {
        tell(&["cargo:rerun-if-env-changed=", name]);
    }
    toolchain::first_set(names, &get_env)
}

fn get_env(name: &str) -> Option<String> {
    env::var(name).ok()
}

fn names_a_file(value: &str) -> bool {
    Path::new(toolchain::trim_blanks(value)).is_file()
}

/// The list of sources at `path`, as `parse` reads it (`units::parse_list`
/// or a package's own use of `units::parse_list_in`).
pub fn read_source_list(path: &str, parse: fn(&str) -> Result<units::SourceList, String>) -> units::SourceList {
    let text = match fs::read_to_string(path) {
        Ok(text) => text,
        Err(e) => fail(&concat(&["cannot read ", path, ": ", &e.to_string()])),
    };
    match parse(&text) {
        Ok(list) => list,
        Err(what) => fail(&concat(&[path, ": ", &what])),
    }
}

/// One compiler run.
pub struct Job {
    /// What a failure names: a source, or the sources of a combined unit.
    pub what: String,
    pub source: String,
    pub object: String,
    /// Where the compiler's two streams go, with `.out` and `.err`.
    pub log: String,
}

/// Writes the combined units of `groups` (`units::partition`) as
/// `unit_N.cpp` in OUT_DIR, each including its sources by absolute path;
/// their jobs.
pub fn unit_jobs(setup: &Setup, sources: &[units::Source], groups: Vec<(u32, Vec<usize>)>, server: &mut Option<Jobserver>) -> Vec<Job> {
    let cwd = match env::current_dir() {
        Ok(dir) => toolchain::replace_bytes(&dir.to_string_lossy(), b'\\', b'\\', b'/'),
        Err(e) => fail_releasing(server, &concat(&["cannot read the current directory: ", &e.to_string()])),
    };
    let suffix = toolchain::object_suffix(setup.family);
    let mut jobs: Vec<Job> = Vec::with_capacity(groups.len());
    for group in groups {
        // At most units::MAX_UNITS units: one digit.
        let n = String::from(char::from(b'0' + jobs.len() as u8));
        let mut text = String::from("// Generated by build.rs: one unit of the C++ core.\n");
        let mut what = String::from("the combined unit of ");
        for (i, &s) in group.1.iter().enumerate() {
            text.push_str("#include \"");
            text.push_str(&cwd);
            text.push('/');
            text.push_str(&sources[s].path);
            text.push_str("\"\n");
            if i > 0 {
                what.push_str(", ");
            }
            what.push_str(&sources[s].path);
        }
        let unit = concat(&[&setup.out_dir, "/unit_", &n, ".cpp"]);
        if let Err(e) = fs::write(&unit, text) {
            fail_releasing(server, &concat(&["cannot write ", &unit, ": ", &e.to_string()]));
        }
        jobs.push(Job {
            what,
            source: unit.clone(),
            object: concat(&[&setup.out_dir, "/unit_", &n, suffix]),
            log: unit,
        });
    }
    jobs
}

/// Cargo's jobserver, if it offers one this system can poll.
pub fn open_jobserver() -> Option<Jobserver> {
    match env::var("CARGO_MAKEFLAGS") {
        Ok(flags) => match crate::jobserver::parse_auth(&toolchain::words(&flags)) {
            Some(auth) => Jobserver::open(&auth),
            None => None,
        },
        Err(_) => None,
    }
}

/// How often the jobserver and the compilers are polled, in milliseconds.
pub const POLL_MS: u64 = 4;

/// Runs every job's compiler; fails with the diagnostics of every compile
/// that failed, after all have ended; else the objects, in order. The
/// warnings of those that worked go to cargo.
pub fn compile(setup: &Setup, jobs: &[Job], server: Option<Jobserver>) -> Vec<String> {
    let mut objects = Vec::with_capacity(jobs.len());
    let mut errors = String::new();
    let outputs = run_all(setup, jobs, server);
    for k in 0..jobs.len() {
        let (job, output) = (&jobs[k], &outputs[k]);
        if output.status.success() {
            print_warnings(job, output);
            objects.push(job.object.clone());
        } else {
            tell_err(&diagnostics_of(output));
            errors.push_str(&failure(setup, &job.what, output));
        }
    }
    if !errors.is_empty() {
        fail(&errors);
    }
    objects
}

/// Runs every job's compiler; their outputs, in order. Under cargo's
/// jobserver at most one compiler runs per token held (the implicit one
/// included), one more token is taken when one is free while jobs wait
/// (up to NUM_JOBS), and each token goes back to the jobserver as soon as
/// fewer compilers run than tokens are held and none waits; without one, up
/// to NUM_JOBS at once. The compilers write to files, so that none waits on
/// a full pipe while this loop polls them.
fn run_all(setup: &Setup, jobs: &[Job], mut server: Option<Jobserver>) -> Vec<Output> {
    // Job k's compiler is children[k]; a child keeps its status once
    // reaped, so polling a finished one again costs nothing.
    let mut children: Vec<Child> = Vec::with_capacity(jobs.len());
    let mut running = 0;
    while children.len() < jobs.len() || running > 0 {
        let was_running = running;
        if children.len() < jobs.len() && running == limit(&server, setup.jobs) {
            if let Some(ref mut tokens) = server {
                if 1 + tokens.held() < setup.jobs {
                    if let Err(e) = tokens.try_acquire() {
                        fail_releasing(&mut server, &concat(&["cannot read the jobserver: ", &e.to_string()]));
                    }
                }
            }
        }
        while children.len() < jobs.len() && running < limit(&server, setup.jobs) {
            let job = &jobs[children.len()];
            let out = log_file(&mut server, job, ".out");
            let err = log_file(&mut server, job, ".err");
            match spawn_compiler(setup, job, out, err) {
                Ok(child) => children.push(child),
                Err(e) => fail_releasing(&mut server, &no_compiler(setup, &e.to_string())),
            }
            running += 1;
        }
        running = 0;
        for child in children.iter_mut() {
            match child.try_wait() {
                Ok(Some(_)) => {}
                Ok(None) => running += 1,
                Err(e) => fail_releasing(&mut server, &lost_compiler(setup, &e.to_string())),
            }
        }
        if children.len() == jobs.len() {
            if let Some(ref mut tokens) = server {
                while tokens.held() > 0 && running < 1 + tokens.held() {
                    if let Err(e) = tokens.release_one() {
                        let message = concat(&["cannot give a token back to the jobserver: ", &e.to_string()]);
                        fail_releasing(&mut server, &message);
                    }
                }
            }
        }
        if running == was_running {
            std::thread::sleep(Duration::from_millis(POLL_MS));
        }
    }
    let mut outputs = Vec::with_capacity(jobs.len());
    for k in 0..jobs.len() {
        let status = match children[k].wait() {
            Ok(status) => status,
            Err(e) => fail(&lost_compiler(setup, &e.to_string())),
        };
        let stdout = read_log(&jobs[k], ".out");
        let stderr = read_log(&jobs[k], ".err");
        outputs.push(Output { status, stdout, stderr });
    }
    outputs
}

/// How many compilers may run: one per token held, or NUM_JOBS without a
/// jobserver.
fn limit(server: &Option<Jobserver>, jobs: usize) -> usize {
    match server {
        Some(tokens) => 1 + tokens.held(),
        None => jobs,
    }
}

/// Gives the held tokens back, then fails: the exit skips destructors.
pub fn fail_releasing(server: &mut Option<Jobserver>, message: &str) -> ! {
    if let Some(ref mut tokens) = server {
        let _ = tokens.release_all();
    }
    fail(message)
}

/// A compiler for `job`, its stdout and stderr going to files.
fn spawn_compiler(setup: &Setup, job: &Job, out: fs::File, err: fs::File) -> io::Result<Child> {
    let args = toolchain::compile_args(setup.family, &setup.compiler, &setup.flags, &[], &job.source, &job.object);
    Command::new(&setup.compiler.program)
        .args(&args)
        .stdin(Stdio::null())
        .stdout(Stdio::from(out))
        .stderr(Stdio::from(err))
        .spawn()
}

/// The file a job's compiler writes one stream to.
fn log_file(server: &mut Option<Jobserver>, job: &Job, suffix: &str) -> fs::File {
    let path = concat(&[&job.log, suffix]);
    match fs::File::create(&path) {
        Ok(file) => file,
        Err(e) => fail_releasing(server, &concat(&["cannot write ", &path, ": ", &e.to_string()])),
    }
}

/// What a finished compiler wrote to one stream.
fn read_log(job: &Job, suffix: &str) -> Vec<u8> {
    let path = concat(&[&job.log, suffix]);
    match fs::read(&path) {
        Ok(bytes) => bytes,
        Err(e) => fail(&concat(&["cannot read the compiler's output ", &path, ": ", &e.to_string()])),
    }
}

fn lost_compiler(setup: &Setup, reason: &str) -> String {
    concat(&["lost the C++ compiler `", &setup.compiler.program, "`: ", reason])
}

/// The one message when the compiler cannot be started at all.
fn no_compiler(setup: &Setup, reason: &str) -> String {
    let mut message = concat(&["no usable C++17 compiler: cannot run `", &setup.compiler.program, "` ("]);
    if setup.compiler.origin.is_empty() {
        message.push_str("the default for ");
        message.push_str(&setup.host);
    } else {
        message.push_str("from ");
        message.push_str(&setup.compiler.origin);
    }
    message.push_str("): ");
    message.push_str(reason);
    message.push_str("\nname one with any of these variables (the first that is set wins): ");
    push_list(&mut message, &setup.cxx_names);
    message
}

fn failure(setup: &Setup, what: &str, output: &Output) -> String {
    concat(&[
        "the C++ compiler `",
        &setup.compiler.program,
        "` failed on ",
        what,
        " (",
        &output.status.to_string(),
        "); its diagnostics are above\n",
    ])
}

/// What the compiler said: GCC and Clang write to stderr, MSVC to stdout.
fn diagnostics_of(output: &Output) -> String {
    let mut text = String::from_utf8_lossy(&output.stdout).into_owned();
    text.push_str(&String::from_utf8_lossy(&output.stderr));
    text
}

/// Warnings of a successful compile are still worth seeing. MSVC names the
/// file it compiles on stdout (a unit, or the job's own source); that line
/// alone is no warning.
fn print_warnings(job: &Job, output: &Output) {
    let text = diagnostics_of(output);
    let bytes = text.as_bytes();
    let source = job.source.as_bytes();
    let mut name = source.len();
    while name > 0 && source[name - 1] != b'/' && source[name - 1] != b'\\' {
        name -= 1;
    }
    let own_name = &job.source[name..];
    let mut start = 0;
    while start < bytes.len() {
        let mut end = start;
        while end < bytes.len() && bytes[end] != b'\n' {
            end += 1;
        }
        // Trailing blanks and CR go; leading ones are the compiler's layout.
        let mut last = end;
        while last > start && (bytes[last - 1] == b' ' || bytes[last - 1] == b'\r' || bytes[last - 1] == b'\t') {
            last -= 1;
        }
        let line = &text[start..last];
        start = end + 1;
        let names_file = (line.starts_with("unit_") && line.ends_with(".cpp")) || line == own_name;
        if !line.is_empty() && !names_file {
            tell(&["cargo:warning=", line]);
        }
    }
}

/// Archives the objects, the family's way, with the first archiver that
/// runs, `named` (by a variable) first; the archive's path.
pub fn archive(setup: &Setup, objects: &[String], named: Option<Tool>) -> String {
    let archive = concat(&[&setup.out_dir, "/", toolchain::archive_name(setup.family)]);
    // `ar crs` adds to an existing archive; start afresh so that objects of
    // removed sources do not linger.
    if let Err(e) = fs::remove_file(&archive) {
        if e.kind() != ErrorKind::NotFound {
            fail(&concat(&["cannot remove the old archive ", &archive, ": ", &e.to_string()]));
        }
    }
    let candidates = toolchain::archivers(setup.family, named, &setup.compiler);
    let mut tried = String::new();
    for tool in candidates.iter() {
        let args = toolchain::archive_args(setup.family, tool, &archive, objects);
        let output = Command::new(&tool.program).args(&args).stdin(Stdio::null()).output();
        match output {
            Ok(output) if output.status.success() => return archive,
            Ok(output) => {
                tell_err(&diagnostics_of(&output));
                fail(&concat(&[
                    "the archiver `",
                    &tool.program,
                    "` failed to create ",
                    &archive,
                    " (",
                    &output.status.to_string(),
                    ")",
                ]));
            }
            // Not there: the next one may be.
            Err(ref e) if e.kind() == ErrorKind::NotFound => {
                if !tried.is_empty() {
                    tried.push_str(", ");
                }
                tried.push_str(&tool.program);
            }
            Err(e) => fail(&concat(&["cannot run the archiver `", &tool.program, "`: ", &e.to_string()])),
        }
    }
    let mut message = concat(&["no archiver: cannot run ", &tried, "\nname one with any of these variables: "]);
    push_list(&mut message, &toolchain::env_names("AR", &setup.host));
    fail(&message)
}

/// Tells cargo to link the archive in OUT_DIR and the C++ runtime; the
/// runtime's name, if one is linked.
pub fn link(setup: &Setup) -> Option<String> {
    tell(&["cargo:rustc-link-search=native=", &setup.out_dir]);
    tell(&["cargo:rustc-link-lib=static=purgify_core"]);
    let stdlib = toolchain::cxx_stdlib(
        setup.family,
        &setup.host,
        &setup.compiler,
        &setup.user,
        setup.forced_stdlib.as_deref(),
    );
    if let Some(ref lib) = stdlib {
        tell(&["cargo:rustc-link-lib=", lib]);
    }
    stdlib
}

fn push_list(out: &mut String, names: &[String]) {
    for (i, name) in names.iter().enumerate() {
        if i > 0 {
            out.push_str(", ");
        }
        out.push_str(name);
    }
}

pub fn concat(parts: &[&str]) -> String {
    let mut out = String::new();
    for part in parts {
        out.push_str(part);
    }
    out
}

/// One line to cargo, from its parts. Written directly rather than with
/// `println!`: no formatting code to compile.
pub fn tell(parts: &[&str]) {
    let mut line = concat(parts);
    line.push('\n');
    let _ = io::stdout().write_all(line.as_bytes());
}

/// Text for the user, as it is, on stderr.
fn tell_err(text: &str) {
    let mut text = String::from(text);
    text.push('\n');
    let _ = io::stderr().write_all(text.as_bytes());
}

/// Fails the build script, naming what it builds.
pub fn fail(message: &str) -> ! {
    tell_err(&concat(&["error: building ", crate::BUILDING, " failed:\n", message]));
    process::exit(1);
}
