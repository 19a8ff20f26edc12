//! Compiles the C++ core into a static library for the proc-macro to link.
//!
//! A proc-macro runs inside the compiler, so everything here is built for the
//! host: the host's C++ compiler, the host's C++ runtime. The choices (which
//! variables, which flags, which archiver and runtime) are plain functions in
//! buildsys/, tested in tests/toolchain.rs; this file runs them.
//!
//! Every clean build of every user compiles this file first, so it stays
//! plain: child processes spawned and waited for, no threads, no sorting or
//! iterator chains, few generic calls.

#[path = "buildsys/jobserver.rs"]
mod jobserver;
#[path = "buildsys/toolchain.rs"]
mod toolchain;
#[path = "buildsys/units.rs"]
mod units;

use std::env;
use std::fs;
use std::io::{self, ErrorKind, Write};
use std::path::Path;
use std::process::{self, Child, Command, Output, Stdio};
use std::time::Duration;

use toolchain::{Family, Tool};

/// What the build needs, read once.
struct Setup {
    host: String,
    compiler: Tool,
    family: Family,
    flags: Vec<String>,
    out_dir: String,
}

fn main() {
    let list = read_source_list();
    tell(&["cargo:rerun-if-changed=", units::LIST]);
    for layer in list.layers.iter() {
        tell(&["cargo:rerun-if-changed=", layer]);
    }
    tell(&["cargo:rerun-if-changed=build.rs"]);
    tell(&["cargo:rerun-if-changed=buildsys"]);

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
    let ar = match read_env(&toolchain::env_names("AR", &host)) {
        Some((name, value)) => Some(toolchain::parse_tool(&value, names_a_file(&value), &name)),
        None => None,
    };
    tell(&["cargo:rerun-if-env-changed=PURGIFY_CXX_STDLIB"]);
    let forced_stdlib = env::var("PURGIFY_CXX_STDLIB").ok();
    // The host's C runtime, which MSVC's compile must match.
    let features = concat(&[",", &env::var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default(), ","]);
    let crt_static = toolchain::has(&features, ",crt-static,");

    let mut flags = toolchain::base_flags(family, &host, crt_static);
    for flag in user.iter() {
        flags.push(flag.clone());
    }
    let setup = Setup {
        host,
        compiler,
        family,
        flags,
        out_dir,
    };

    let objects = compile_core(&setup, &list.sources, &cxx_names);

    archive_objects(&setup, &objects, ar);
    tell(&["cargo:rustc-link-search=native=", &setup.out_dir]);
    tell(&["cargo:rustc-link-lib=static=purgify_core"]);
    let stdlib = toolchain::cxx_stdlib(
        setup.family,
        &setup.host,
        &setup.compiler,
        &user,
        forced_stdlib.as_deref(),
    );
    if let Some(lib) = stdlib {
        tell(&["cargo:rustc-link-lib=", &lib]);
    }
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

/// The core's layers and sources, from the list that CMake reads too.
fn read_source_list() -> units::SourceList {
    let text = match fs::read_to_string(units::LIST) {
        Ok(text) => text,
        Err(e) => fail(&concat(&["cannot read ", units::LIST, ": ", &e.to_string()])),
    };
    match units::parse_list(&text) {
        Ok(list) => list,
        Err(what) => fail(&concat(&[units::LIST, ": ", &what])),
    }
}

/// One compiler run: a combined unit, its object, and which of the core's
/// sources it holds.
struct Job {
    source: String,
    object: String,
    members: Vec<usize>,
}

/// Compiles the sources as a few combined units, one compiler process each;
/// returns the objects. A unit that fails is reported with its diagnostics
/// as they are. (Two sources that give one internal name to two things
/// break a unit; the CMake test `layers.one_unit` catches that first.)
fn compile_core(setup: &Setup, sources: &[units::Source], cxx_names: &[String]) -> Vec<String> {
    // NUM_JOBS as a number; 2 if it is not one.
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
    let mut units = units::unit_count(jobs, sources.len());
    // Under a jobserver, as many units as tokens are free now (and the
    // implicit one): a unit that waited for a token would repeat the
    // headers' cost on a CPU that another unit could have used. With none
    // free, a short wait: a crate compiled beside this script often ends
    // just after it starts, and two units on two CPUs end sooner than one.
    let mut server = open_jobserver();
    if let Some(ref mut tokens) = server {
        let mut waits = 0;
        while 1 + tokens.held() < units {
            match tokens.try_acquire() {
                Ok(true) => {}
                Ok(false) if tokens.held() == 0 && waits < GRACE_POLLS => {
                    waits += 1;
                    std::thread::sleep(Duration::from_millis(POLL_MS));
                }
                Ok(false) => break,
                Err(e) => fail_releasing(&mut server, &concat(&["cannot read the jobserver: ", &e.to_string()])),
            }
        }
        units = 1 + tokens.held();
    }
    let groups = units::partition(sources, units);
    let cwd = match env::current_dir() {
        Ok(dir) => toolchain::replace_bytes(&dir.to_string_lossy(), b'\\', b'\\', b'/'),
        Err(e) => fail_releasing(&mut server, &concat(&["cannot read the current directory: ", &e.to_string()])),
    };
    let suffix = toolchain::object_suffix(setup.family);

    let mut unit_jobs: Vec<Job> = Vec::with_capacity(groups.len());
    for group in groups {
        // At most units::MAX_UNITS units: one digit.
        let n = String::from(char::from(b'0' + unit_jobs.len() as u8));
        let mut text = String::from("// Generated by build.rs: one unit of the C++ core.\n");
        for &s in group.1.iter() {
            text.push_str("#include \"");
            text.push_str(&cwd);
            text.push('/');
            text.push_str(&sources[s].path);
            text.push_str("\"\n");
        }
        let unit = concat(&[&setup.out_dir, "/unit_", &n, ".cpp"]);
        if let Err(e) = fs::write(&unit, text) {
            fail_releasing(&mut server, &concat(&["cannot write ", &unit, ": ", &e.to_string()]));
        }
        unit_jobs.push(Job {
            source: unit,
            object: concat(&[&setup.out_dir, "/unit_", &n, suffix]),
            members: group.1,
        });
    }

    let mut objects = Vec::with_capacity(unit_jobs.len());
    let mut errors = String::new();
    let outputs = run_all(setup, &unit_jobs, cxx_names, server);
    for k in 0..unit_jobs.len() {
        let (job, output) = (&unit_jobs[k], &outputs[k]);
        if output.status.success() {
            print_warnings(output);
            objects.push(job.object.clone());
        } else {
            tell_err(&diagnostics_of(output));
            errors.push_str(&failure(setup, &unit_names(sources, &job.members), output));
        }
    }
    if !errors.is_empty() {
        fail(&errors);
    }
    objects
}

/// How often the jobserver and the compilers are polled, and how many
/// polls a script without a spare token waits for one (100 ms).
const POLL_MS: u64 = 4;
const GRACE_POLLS: u32 = 25;

/// Cargo's jobserver, if it offers one this system can poll.
fn open_jobserver() -> Option<jobserver::Jobserver> {
    match env::var("CARGO_MAKEFLAGS") {
        Ok(flags) => match jobserver::parse_auth(&toolchain::words(&flags)) {
            Some(auth) => jobserver::Jobserver::open(&auth),
            None => None,
        },
        Err(_) => None,
    }
}

/// Runs every job's compiler; their outputs, in order. Under cargo's
/// jobserver at most one compiler runs per token held (the implicit one
/// included), and each token goes back to the jobserver as soon as fewer
/// compilers run than tokens are held; without one, all start at once. The
/// compilers write to files, so that none waits on a full pipe while this
/// loop polls them.
fn run_all(
    setup: &Setup,
    jobs: &[Job],
    cxx_names: &[String],
    mut server: Option<jobserver::Jobserver>,
) -> Vec<Output> {
    // Job k's compiler is children[k]; a child keeps its status once
    // reaped, so polling a finished one again costs nothing.
    let mut children: Vec<Child> = Vec::with_capacity(jobs.len());
    let mut running = 0;
    while children.len() < jobs.len() || running > 0 {
        let was_running = running;
        while children.len() < jobs.len() && running < tokens(&server, jobs.len()) {
            let job = &jobs[children.len()];
            let out = log_file(&mut server, job, ".out");
            let err = log_file(&mut server, job, ".err");
            match spawn_compiler(setup, job, out, err) {
                Ok(child) => children.push(child),
                Err(e) => fail_releasing(&mut server, &no_compiler(setup, cxx_names, &e.to_string())),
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

/// How many compilers may run: one per token held, or all without a
/// jobserver.
fn tokens(server: &Option<jobserver::Jobserver>, jobs: usize) -> usize {
    match server {
        Some(tokens) => 1 + tokens.held(),
        None => jobs,
    }
}

/// Gives the held tokens back, then fails: the exit skips destructors.
fn fail_releasing(server: &mut Option<jobserver::Jobserver>, message: &str) -> ! {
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

/// The file beside a job's unit that its compiler writes one stream to.
fn log_file(server: &mut Option<jobserver::Jobserver>, job: &Job, suffix: &str) -> fs::File {
    let path = concat(&[&job.source, suffix]);
    match fs::File::create(&path) {
        Ok(file) => file,
        Err(e) => fail_releasing(server, &concat(&["cannot write ", &path, ": ", &e.to_string()])),
    }
}

/// What a finished compiler wrote to one stream.
fn read_log(job: &Job, suffix: &str) -> Vec<u8> {
    let path = concat(&[&job.source, suffix]);
    match fs::read(&path) {
        Ok(bytes) => bytes,
        Err(e) => fail(&concat(&["cannot read the compiler's output ", &path, ": ", &e.to_string()])),
    }
}

fn lost_compiler(setup: &Setup, reason: &str) -> String {
    concat(&["lost the C++ compiler `", &setup.compiler.program, "`: ", reason])
}

/// The one message when the compiler cannot be started at all.
fn no_compiler(setup: &Setup, cxx_names: &[String], reason: &str) -> String {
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
    push_list(&mut message, cxx_names);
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

fn unit_names(sources: &[units::Source], members: &[usize]) -> String {
    let mut names = String::from("the combined unit of ");
    for (i, &s) in members.iter().enumerate() {
        if i > 0 {
            names.push_str(", ");
        }
        names.push_str(&sources[s].path);
    }
    names
}

/// What the compiler said: GCC and Clang write to stderr, MSVC to stdout.
fn diagnostics_of(output: &Output) -> String {
    let mut text = String::from_utf8_lossy(&output.stdout).into_owned();
    text.push_str(&String::from_utf8_lossy(&output.stderr));
    text
}

/// Warnings of a successful compile are still worth seeing. MSVC names the
/// file it compiles on stdout; that line alone is no warning.
fn print_warnings(output: &Output) {
    let text = diagnostics_of(output);
    let bytes = text.as_bytes();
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
        if !line.is_empty() && !(line.starts_with("unit_") && line.ends_with(".cpp")) {
            tell(&["cargo:warning=", line]);
        }
    }
}

/// Archives the objects, the family's way.
fn archive_objects(setup: &Setup, objects: &[String], named: Option<Tool>) {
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
            Ok(output) if output.status.success() => return,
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

fn push_list(out: &mut String, names: &[String]) {
    for (i, name) in names.iter().enumerate() {
        if i > 0 {
            out.push_str(", ");
        }
        out.push_str(name);
    }
}

fn concat(parts: &[&str]) -> String {
    let mut out = String::new();
    for part in parts {
        out.push_str(part);
    }
    out
}

/// One line to cargo, from its parts. Written directly rather than with
/// `println!`: no formatting code to compile.
fn tell(parts: &[&str]) {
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

fn fail(message: &str) -> ! {
    tell_err(&concat(&["error: building the purgify_derive C++ core failed:\n", message]));
    process::exit(1);
}
