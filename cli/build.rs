//! Compiles the C++ core (the derive's layers and the tools layer) and the
//! CLI's own sources into one static library that both programs link.
//!
//! The driver is the derive crate's (`buildsys/`, linked into this package):
//! the choices of compiler, flags, archiver and C++ runtime, the compilers
//! run under cargo's jobserver, the archive. The source list is the one the
//! derive's build script and CMake read (`core/core_sources.txt`, `core`
//! being a link to the repository's `src/`). The core goes in combined units
//! as in the derive's build; the CLI's sources each go alone, since nothing
//! keeps their internal names apart.

#[path = "buildsys/driver.rs"]
mod driver;
#[path = "buildsys/jobserver.rs"]
mod jobserver;
#[path = "buildsys/toolchain.rs"]
mod toolchain;
// Not every helper of the derive's build is needed here.
#[allow(dead_code)]
#[path = "buildsys/units.rs"]
mod units;

use std::env;
use std::fs;

use driver::{concat, fail, tell, Job};
use toolchain::Family;

/// What a failure says is being built.
const BUILDING: &str = "the purgify CLI";

/// The core's folder in this package, and its list of sources.
const CORE: &str = "core/";
const LIST: &str = "core/core_sources.txt";

fn main() {
    let list = driver::read_source_list(LIST, parse_with_tools);
    tell(&["cargo:rerun-if-changed=", LIST]);
    for layer in &list.layers {
        tell(&["cargo:rerun-if-changed=", layer]);
    }
    tell(&["cargo:rerun-if-changed=build.rs"]);
    tell(&["cargo:rerun-if-changed=buildsys"]);
    let cli_sources = own_sources();

    let (mut setup, ar) = driver::read_setup();
    let base = std::mem::take(&mut setup.flags);
    setup.flags = tool_flags(setup.family, base, &setup.user);
    let mut server = driver::open_jobserver();
    let groups = units::partition(&list.sources, units::unit_count(setup.jobs, list.sources.len()));
    let mut jobs = driver::unit_jobs(&setup, &list.sources, groups, &mut server);
    let suffix = toolchain::object_suffix(setup.family);
    // main.cpp's `main` is purgify-expand's alone: an object of its own,
    // since rustc may link the whole archive into every target (a test's
    // harness has a `main` too).
    let main_object = concat(&[&setup.out_dir, "/purgify_expand_main", suffix]);
    jobs.push(own_job(&setup, "main.cpp", main_object.clone()));
    for source in cli_sources.iter().filter(|s| s.as_str() != "main.cpp") {
        let stem = &source[..source.len() - 4];
        let object = concat(&[&setup.out_dir, "/cli_", stem, suffix]);
        jobs.push(own_job(&setup, source, object));
    }
    let objects: Vec<String> = driver::compile(&setup, &jobs, server).into_iter().filter(|o| *o != main_object).collect();
    let archive = driver::archive(&setup, &objects, ar);
    let stdlib = driver::link(&setup);
    // purgify-expand: `main` first, then what it needs, in this order
    // (rustc puts link arguments after its own libraries).
    tell(&["cargo:rustc-link-arg-bin=purgify-expand=", &main_object]);
    tell(&["cargo:rustc-link-arg-bin=purgify-expand=", &archive]);
    if let Some(lib) = &stdlib {
        match setup.family {
            Family::Gnu => tell(&["cargo:rustc-link-arg-bin=purgify-expand=-l", lib]),
            Family::Msvc => tell(&["cargo:rustc-link-arg-bin=purgify-expand=", lib, ".lib"]),
        }
    }
}

/// The list with the tools layer, its paths under `core/`.
fn parse_with_tools(text: &str) -> Result<units::SourceList, String> {
    units::parse_list_in(text, CORE, true)
}

/// The CLI's `.cpp` files, beside this script, in name order.
fn own_sources() -> Vec<String> {
    let mut sources = Vec::new();
    let entries = fs::read_dir(".").unwrap_or_else(|e| fail(&format!("cannot list the package: {}", e)));
    for entry in entries {
        let entry = entry.unwrap_or_else(|e| fail(&format!("cannot list the package: {}", e)));
        let name = entry.file_name().to_string_lossy().into_owned();
        if name.ends_with(".cpp") || name.ends_with(".hpp") {
            tell(&["cargo:rerun-if-changed=", &name]);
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

/// One of the CLI's sources, compiled alone; its compiler's streams go
/// beside its object in OUT_DIR.
fn own_job(setup: &driver::Setup, source: &str, object: String) -> Job {
    let dir = env::current_dir().unwrap_or_else(|e| fail(&format!("cannot read the current directory: {}", e)));
    Job {
        what: String::from(source),
        source: toolchain::replace_bytes(&dir.join(source).to_string_lossy(), b'\\', b'\\', b'/'),
        log: concat(&[&setup.out_dir, "/", source]),
        object,
    }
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
