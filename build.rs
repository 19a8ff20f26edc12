//! Compiles the C++ core into a static library for the proc-macro to link.
//!
//! A proc-macro runs inside the compiler, so everything here is built for the
//! host: the host's C++ compiler, the host's C++ runtime.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Output};
use std::thread;

/// Directories under src/ whose .cpp files make up the core.
const SOURCE_DIRS: [&str; 4] = ["src/syntax", "src/attrs", "src/expand", "src/entry"];

/// At most this many translation units for the core: more would repeat the
/// standard headers' cost for little gain in parallelism.
const MAX_UNITS: usize = 4;

// -Og: compiles as fast as -O0 (a quarter faster than -O1) and runs five
// times faster than -O0, about half as fast as -O2. The core is a few
// percent of a derive's time in the compiler, so only -O0 shows there; see
// the benchmark section of the README.
const BASE_FLAGS: [&str; 7] = [
    "-std=c++20",
    "-fPIC",
    "-Og",
    "-Wall",
    "-Wextra",
    "-fvisibility=hidden",
    "-Isrc",
];

fn main() {
    for dir in SOURCE_DIRS.iter() {
        println!("cargo:rerun-if-changed={}", dir);
    }
    println!("cargo:rerun-if-changed=build.rs");
    for var in ["CXX", "HOST_CXX", "CXXFLAGS", "HOST_CXXFLAGS", "AR"].iter() {
        println!("cargo:rerun-if-env-changed={}", var);
    }

    let out_dir = match env::var_os("OUT_DIR") {
        Some(dir) => PathBuf::from(dir),
        None => fail("OUT_DIR is not set; build.rs must be run by cargo"),
    };
    let sources = collect_sources();
    if sources.is_empty() {
        fail("no C++ sources found under src/syntax, src/attrs, src/expand, src/entry");
    }

    let cxx = first_env(&["HOST_CXX", "CXX"]).unwrap_or_else(|| OsString::from("c++"));
    let mut flags: Vec<OsString> = BASE_FLAGS.iter().map(OsString::from).collect();
    // The host's flags win over generic ones, as the host is what we build for.
    if let Some(extra) = first_env(&["HOST_CXXFLAGS", "CXXFLAGS"]) {
        flags.extend(
            extra
                .to_string_lossy()
                .split_whitespace()
                .map(OsString::from),
        );
    }

    let objects = match compile_unity(&cxx, &flags, &sources, &out_dir) {
        Some(objects) => objects,
        None => compile_all(&cxx, &flags, &sources, &out_dir),
    };
    let archive = out_dir.join("libpurgify_core.a");
    archive_objects(&archive, &objects);

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=purgify_core");
    println!("cargo:rustc-link-lib={}", cxx_runtime());
}

/// Every .cpp file of the source directories, sorted, so that the archive
/// does not depend on the order in which the file system lists them.
fn collect_sources() -> Vec<PathBuf> {
    let mut sources = Vec::new();
    for dir in SOURCE_DIRS.iter() {
        let entries = match fs::read_dir(dir) {
            Ok(entries) => entries,
            // A directory that does not exist yet simply contributes nothing.
            Err(ref e) if e.kind() == std::io::ErrorKind::NotFound => continue,
            Err(e) => fail(&format!("cannot read directory {}: {}", dir, e)),
        };
        for entry in entries {
            let path = match entry {
                Ok(entry) => entry.path(),
                Err(e) => fail(&format!("cannot read directory {}: {}", dir, e)),
            };
            if path.extension().map_or(false, |ext| ext == "cpp") && path.is_file() {
                sources.push(path);
            }
        }
    }
    sources.sort();
    sources
}

/// Compiles all sources at once, one compiler process per file, and returns
/// the object files in source order. Stops the build on the first failure
/// after every compiler has finished, with each failing file's diagnostics.
fn compile_all(
    cxx: &OsString,
    flags: &[OsString],
    sources: &[PathBuf],
    out_dir: &Path,
) -> Vec<PathBuf> {
    let jobs: Vec<_> = sources
        .iter()
        .map(|source| {
            let object = out_dir.join(object_name(source));
            let mut cmd = Command::new(cxx);
            cmd.args(flags).arg("-c").arg(source).arg("-o").arg(&object);
            let handle = thread::spawn(move || cmd.output());
            (source, object, handle)
        })
        .collect();

    let mut objects = Vec::with_capacity(jobs.len());
    let mut failed = Vec::new();
    let mut cannot_run = false;
    for (source, object, handle) in jobs {
        let result: std::io::Result<Output> = match handle.join() {
            Ok(result) => result,
            Err(_) => Err(std::io::Error::new(
                std::io::ErrorKind::Other,
                "compiler thread failed",
            )),
        };
        match result {
            Ok(output) if output.status.success() => {
                // Warnings of a successful compile are still worth seeing.
                for line in String::from_utf8_lossy(&output.stderr).lines() {
                    if !line.trim().is_empty() {
                        println!("cargo:warning={}", line);
                    }
                }
                objects.push(object);
            }
            Ok(output) => {
                eprintln!(
                    "--- {}:\n{}",
                    source.display(),
                    String::from_utf8_lossy(&output.stderr)
                );
                failed.push(format!(
                    "the C++ compiler `{}` failed on {} ({})",
                    cxx.to_string_lossy(),
                    source.display(),
                    output.status
                ));
            }
            // The same for every file: say it once.
            Err(e) if cannot_run => drop(e),
            Err(e) => {
                cannot_run = true;
                failed.push(format!(
                    "cannot run the C++ compiler `{}` (first needed for {}): {} (set HOST_CXX or CXX to a C++20 compiler)",
                    cxx.to_string_lossy(),
                    source.display(),
                    e
                ));
            }
        }
    }
    if !failed.is_empty() {
        fail(&failed.join("\n"));
    }
    objects
}

/// Compiles the sources as a few translation units that each include a
/// share of them, one compiler process per unit. Most of a file's compile
/// time goes to the standard headers it includes, so this costs a third of
/// compiling file by file. None if a unit fails: the caller then compiles
/// file by file, which reports errors per file (and gets past two files that
/// give the same internal name to different things).
fn compile_unity(
    cxx: &OsString,
    flags: &[OsString],
    sources: &[PathBuf],
    out_dir: &Path,
) -> Option<Vec<PathBuf>> {
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(2);
    let units = jobs.clamp(1, MAX_UNITS).min(sources.len());
    let cwd = env::current_dir().ok()?;
    // Largest files first, each to the unit with the fewest bytes so far.
    let mut by_size: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s))
        .collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut groups: Vec<(u64, Vec<&PathBuf>)> = vec![(0, Vec::new()); units];
    for (size, source) in by_size {
        let lightest = groups.iter_mut().min_by_key(|g| g.0)?;
        lightest.0 += size;
        lightest.1.push(source);
    }

    let mut handles = Vec::with_capacity(units);
    for (i, (_, mut group)) in groups.into_iter().enumerate() {
        group.sort();
        let mut text = String::from("// Generated by build.rs: one unit of the C++ core.\n");
        for source in group {
            let path = cwd.join(source).to_string_lossy().replace('\\', "/");
            text.push_str(&format!("#include \"{}\"\n", path));
        }
        let unit = out_dir.join(format!("unity_{}.cpp", i));
        fs::write(&unit, text).ok()?;
        let object = out_dir.join(format!("unity_{}.o", i));
        let mut cmd = Command::new(cxx);
        cmd.args(flags).arg("-c").arg(&unit).arg("-o").arg(&object);
        handles.push((object, thread::spawn(move || cmd.output())));
    }
    let mut objects = Vec::with_capacity(units);
    let mut warnings = Vec::new();
    let mut ok = true;
    for (object, handle) in handles {
        match handle.join() {
            Ok(Ok(output)) if output.status.success() => {
                warnings.push(output.stderr);
                objects.push(object);
            }
            _ => ok = false,
        }
    }
    if !ok {
        println!(
            "cargo:warning=the C++ core failed to compile as {} combined unit(s); compiling it file by file",
            units
        );
        return None;
    }
    for stderr in warnings {
        for line in String::from_utf8_lossy(&stderr).lines() {
            if !line.trim().is_empty() {
                println!("cargo:warning={}", line);
            }
        }
    }
    Some(objects)
}

/// `src/syntax/token.cpp` -> `syntax_token.o`: unique across directories.
fn object_name(source: &Path) -> String {
    let stem = source
        .file_stem()
        .map(|s| s.to_string_lossy().into_owned())
        .unwrap_or_default();
    let dir = source
        .parent()
        .and_then(|p| p.file_name())
        .map(|s| s.to_string_lossy().into_owned())
        .unwrap_or_default();
    format!("{}_{}.o", dir, stem)
}

fn archive_objects(archive: &Path, objects: &[PathBuf]) {
    // `ar crs` adds to an existing archive; start afresh so that objects of
    // removed sources do not linger.
    if let Err(e) = fs::remove_file(archive) {
        if e.kind() != std::io::ErrorKind::NotFound {
            fail(&format!(
                "cannot remove old archive {}: {}",
                archive.display(),
                e
            ));
        }
    }
    let ar = env::var_os("AR").unwrap_or_else(|| OsString::from("ar"));
    let status = Command::new(&ar)
        .arg("crs")
        .arg(archive)
        .args(objects)
        .status();
    match status {
        Ok(status) if status.success() => {}
        Ok(status) => fail(&format!(
            "the archiver `{}` failed to create {} ({})",
            ar.to_string_lossy(),
            archive.display(),
            status
        )),
        Err(e) => fail(&format!(
            "cannot run the archiver `{}`: {} (set AR)",
            ar.to_string_lossy(),
            e
        )),
    }
}

/// The C++ standard library as the platform usually links it.
fn cxx_runtime() -> &'static str {
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let triple = env::var("TARGET")
        .or_else(|_| env::var("HOST"))
        .unwrap_or_default();
    let apple = matches!(
        os.as_str(),
        "macos" | "ios" | "tvos" | "watchos" | "visionos"
    ) || triple.contains("-apple-");
    if apple {
        "c++"
    } else {
        "stdc++"
    }
}

fn first_env(names: &[&str]) -> Option<OsString> {
    names.iter().filter_map(env::var_os).find(|v| !v.is_empty())
}

fn fail(message: &str) -> ! {
    eprintln!(
        "error: building the purgify_derive C++ core failed:\n{}",
        message
    );
    process::exit(1);
}
