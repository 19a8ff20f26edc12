//! Compiles the C++ core (the derive's layers and the tools layer) and the
//! CLI's own sources into one static library that both programs link.
//!
//! The choices of compiler, flags, archiver and C++ runtime are the derive
//! crate's (`buildsys/`, linked into this package); the source list is the
//! one the derive's build script and CMake read (`core/core_sources.txt`,
//! `core` being a link to the repository's `src/`). The core goes in
//! combined units as in the derive's build; the CLI's sources each go alone,
//! since nothing keeps their internal names apart.

// Not every helper of the derive's build is needed here.
#[allow(dead_code)]
#[path = "buildsys/toolchain.rs"]
mod toolchain;
#[allow(dead_code)]
#[path = "buildsys/units.rs"]
mod units;

use std::env;
use std::fs;
use std::io::{self, ErrorKind, Write};
use std::path::Path;
use std::process::{self, Child, Command, Output, Stdio};

use toolchain::{Family, Tool};

/// The core's folder in this package, and its list of sources.
const CORE: &str = "core/";
const LIST: &str = "core/core_sources.txt";

/// One compiler run: the source it compiles and the object it writes.
struct Job {
    what: String,
    source: String,
    object: String,
}

struct Setup {
    compiler: Tool,
    family: Family,
    flags: Vec<String>,
    out_dir: String,
    cxx_names: Vec<String>,
}

fn main() {
    let text = match fs::read_to_string(LIST) {
        Ok(text) => text,
        Err(e) => fail(&format!("cannot read {}: {}", LIST, e)),
    };
    let list = match units::parse_list_in(&text, CORE, true) {
        Ok(list) => list,
        Err(what) => fail(&format!("{}: {}", LIST, what)),
    };
    println!("cargo:rerun-if-changed={}", LIST);
    for layer in &list.layers {
        println!("cargo:rerun-if-changed={}", layer);
    }
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=buildsys");
    let cli_sources = own_sources();

    let host = env::var("HOST").unwrap_or_else(|_| fail("HOST is not set; build.rs must be run by cargo"));
    let out_dir = env::var("OUT_DIR").unwrap_or_else(|_| fail("OUT_DIR is not set (or not UTF-8)"));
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
    let ar = read_env(&toolchain::env_names("AR", &host))
        .map(|(name, value)| toolchain::parse_tool(&value, names_a_file(&value), &name));
    println!("cargo:rerun-if-env-changed=PURGIFY_CXX_STDLIB");
    let forced_stdlib = env::var("PURGIFY_CXX_STDLIB").ok();
    let features = format!(",{},", env::var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default());
    let crt_static = toolchain::has(&features, ",crt-static,");

    let flags = tool_flags(family, toolchain::base_flags(family, &host, crt_static), &user);
    let setup = Setup {
        compiler,
        family,
        flags,
        out_dir,
        cxx_names,
    };
    let mut jobs = core_jobs(&setup, &list.sources);
    let suffix = toolchain::object_suffix(family);
    // main.cpp's `main` is purgify-expand's alone: an object of its own,
    // since rustc may link the whole archive into every target (a test's
    // harness has a `main` too).
    let main_object = format!("{}/purgify_expand_main{}", setup.out_dir, suffix);
    jobs.push(Job {
        what: String::from("main.cpp"),
        source: absolute("main.cpp"),
        object: main_object.clone(),
    });
    for source in cli_sources.iter().filter(|s| s.as_str() != "main.cpp") {
        let stem = &source[..source.len() - 4];
        jobs.push(Job {
            what: source.clone(),
            source: absolute(source),
            object: format!("{}/cli_{}{}", setup.out_dir, stem, suffix),
        });
    }
    run_jobs(&setup, &jobs, parallel_jobs());
    let objects: Vec<String> = jobs.iter().map(|j| j.object.clone()).filter(|o| *o != main_object).collect();
    let archive = archive(&setup, &objects, ar);
    println!("cargo:rustc-link-search=native={}", setup.out_dir);
    println!("cargo:rustc-link-lib=static=purgify_core");
    let stdlib = toolchain::cxx_stdlib(family, &host, &setup.compiler, &user, forced_stdlib.as_deref());
    if let Some(lib) = &stdlib {
        println!("cargo:rustc-link-lib={}", lib);
    }
    // purgify-expand: `main` first, then what it needs, in this order
    // (rustc puts link arguments after its own libraries).
    println!("cargo:rustc-link-arg-bin=purgify-expand={}", main_object);
    println!("cargo:rustc-link-arg-bin=purgify-expand={}", archive);
    if let Some(lib) = &stdlib {
        match family {
            Family::Gnu => println!("cargo:rustc-link-arg-bin=purgify-expand=-l{}", lib),
            Family::Msvc => println!("cargo:rustc-link-arg-bin=purgify-expand={}.lib", lib),
        }
    }
}

/// The CLI's `.cpp` files, beside this script, in name order.
fn own_sources() -> Vec<String> {
    let mut sources = Vec::new();
    let entries = fs::read_dir(".").unwrap_or_else(|e| fail(&format!("cannot list the package: {}", e)));
    for entry in entries {
        let entry = entry.unwrap_or_else(|e| fail(&format!("cannot list the package: {}", e)));
        let name = entry.file_name().to_string_lossy().into_owned();
        if name.ends_with(".cpp") || name.ends_with(".hpp") {
            println!("cargo:rerun-if-changed={}", name);
        }
        if name.ends_with(".cpp") {
            sources.push(name);
        }
    }
    sources.sort();
    if sources.is_empty() {
        fail("the package holds no .cpp file of the CLI");
    }
    sources
}

/// The derive's flags, for a program rather than a proc-macro: optimised
/// as the profile asks (the derive's `-Og` and unoptimised cold code suit a
/// build that every user of the derive waits for, not an installed tool),
/// the core's headers under `core/`, the user's flags last.
fn tool_flags(family: Family, base: Vec<String>, user: &[String]) -> Vec<String> {
    let optimise = env::var("OPT_LEVEL").map(|level| level != "0").unwrap_or(false);
    let mut flags = Vec::with_capacity(base.len() + user.len() + 2);
    for flag in base {
        let derive_only = flag == "-Og" || flag == "-DPURGIFY_COLD_UNOPTIMIZED" || flag == "/DPURGIFY_COLD_UNOPTIMIZED";
        if !(optimise && derive_only) {
            flags.push(flag);
        }
    }
    if optimise && family == Family::Gnu {
        flags.push(String::from("-O2"));
    }
    flags.push(String::from(match family {
        Family::Gnu => "-Icore",
        Family::Msvc => "/Icore",
    }));
    flags.extend(user.iter().cloned());
    flags
}

/// The core's sources as combined units, balanced by their costs.
fn core_jobs(setup: &Setup, sources: &[units::Source]) -> Vec<Job> {
    let groups = units::partition(sources, units::unit_count(parallel_jobs(), sources.len()));
    let suffix = toolchain::object_suffix(setup.family);
    let mut jobs = Vec::with_capacity(groups.len());
    for (n, (_, members)) in groups.iter().enumerate() {
        let mut text = String::from("// Generated by build.rs: one unit of the C++ core.\n");
        let mut what = String::from("the combined unit of ");
        for (i, &s) in members.iter().enumerate() {
            text.push_str(&format!("#include \"{}\"\n", absolute(&sources[s].path)));
            if i > 0 {
                what.push_str(", ");
            }
            what.push_str(&sources[s].path);
        }
        let unit = format!("{}/unit_{}.cpp", setup.out_dir, n);
        if let Err(e) = fs::write(&unit, text) {
            fail(&format!("cannot write {}: {}", unit, e));
        }
        jobs.push(Job {
            what,
            source: unit,
            object: format!("{}/unit_{}{}", setup.out_dir, n, suffix),
        });
    }
    jobs
}

/// NUM_JOBS, or 2 when it is not a number.
fn parallel_jobs() -> usize {
    match env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok()) {
        Some(n) if n > 0 => n,
        _ => 2,
    }
}

/// Runs the compiles, at most `parallel` at a time; fails with the
/// diagnostics of every compile that failed.
fn run_jobs(setup: &Setup, jobs: &[Job], parallel: usize) {
    let mut errors = String::new();
    let mut running: Vec<(usize, Child)> = Vec::new();
    let mut next = 0;
    while next < jobs.len() || !running.is_empty() {
        while next < jobs.len() && running.len() < parallel {
            running.push((next, spawn(setup, &jobs[next])));
            next += 1;
        }
        let (k, child) = running.remove(0);
        let output = child
            .wait_with_output()
            .unwrap_or_else(|e| fail(&format!("lost the C++ compiler `{}`: {}", setup.compiler.program, e)));
        report(&output, &jobs[k], setup, &mut errors);
    }
    if !errors.is_empty() {
        fail(&errors);
    }
}

fn spawn(setup: &Setup, job: &Job) -> Child {
    let args = toolchain::compile_args(setup.family, &setup.compiler, &setup.flags, &[], &job.source, &job.object);
    let spawned = Command::new(&setup.compiler.program)
        .args(&args)
        .stdin(Stdio::null())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn();
    spawned.unwrap_or_else(|e| {
        fail(&format!(
            "no usable C++17 compiler: cannot run `{}`: {}\nname one with any of these variables (the first that is set wins): {}",
            setup.compiler.program,
            e,
            setup.cxx_names.join(", ")
        ))
    })
}

/// Warnings of a compile that worked go to cargo; the diagnostics of one
/// that failed go to stderr and the failure to `errors`.
fn report(output: &Output, job: &Job, setup: &Setup, errors: &mut String) {
    let mut text = String::from_utf8_lossy(&output.stdout).into_owned();
    text.push_str(&String::from_utf8_lossy(&output.stderr));
    if output.status.success() {
        for line in text.lines() {
            let line = line.trim_end();
            // MSVC names the file it compiles; that line is no warning.
            let file_name = !line.contains(' ') && line.ends_with(".cpp");
            if !line.is_empty() && !file_name {
                println!("cargo:warning={}", line);
            }
        }
    } else {
        let _ = writeln!(io::stderr(), "{}", text);
        errors.push_str(&format!(
            "the C++ compiler `{}` failed on {} ({}); its diagnostics are above\n",
            setup.compiler.program, job.what, output.status
        ));
    }
}

/// Archives the objects with the first archiver that runs; the archive's
/// path.
fn archive(setup: &Setup, objects: &[String], named: Option<Tool>) -> String {
    let archive = format!("{}/{}", setup.out_dir, toolchain::archive_name(setup.family));
    // `ar crs` adds to an existing archive: start afresh.
    if let Err(e) = fs::remove_file(&archive) {
        if e.kind() != ErrorKind::NotFound {
            fail(&format!("cannot remove the old archive {}: {}", archive, e));
        }
    }
    let mut tried = Vec::new();
    for tool in toolchain::archivers(setup.family, named, &setup.compiler) {
        let args = toolchain::archive_args(setup.family, &tool, &archive, objects);
        match Command::new(&tool.program).args(&args).stdin(Stdio::null()).output() {
            Ok(output) if output.status.success() => return archive,
            Ok(output) => {
                let _ = io::stderr().write_all(&output.stdout);
                let _ = io::stderr().write_all(&output.stderr);
                fail(&format!("the archiver `{}` failed to create {} ({})", tool.program, archive, output.status));
            }
            Err(ref e) if e.kind() == ErrorKind::NotFound => tried.push(tool.program.clone()),
            Err(e) => fail(&format!("cannot run the archiver `{}`: {}", tool.program, e)),
        }
    }
    fail(&format!("no archiver: cannot run {}; name one with AR", tried.join(", ")))
}

/// The first of `names` that is set, after telling cargo to rerun when any
/// of them changes.
fn read_env(names: &[String]) -> Option<(String, String)> {
    for name in names {
        println!("cargo:rerun-if-env-changed={}", name);
    }
    toolchain::first_set(names, &|name| env::var(name).ok())
}

fn names_a_file(value: &str) -> bool {
    Path::new(toolchain::trim_blanks(value)).is_file()
}

/// A path of the package as the compiler needs it in an `#include` of a
/// unit in OUT_DIR.
fn absolute(path: &str) -> String {
    let dir = env::current_dir().unwrap_or_else(|e| fail(&format!("cannot read the current directory: {}", e)));
    toolchain::replace_bytes(&dir.join(path).to_string_lossy(), b'\\', b'\\', b'/')
}

fn fail(message: &str) -> ! {
    let _ = writeln!(io::stderr(), "error: building the purgify CLI failed:\n{}", message);
    process::exit(1);
}
