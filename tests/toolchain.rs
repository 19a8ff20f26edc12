//! The build script's choices for every host, from tables: which variables
//! name the compiler, which family and flags follow, how objects are
//! archived and which C++ runtime is linked. The same code as build.rs's,
//! included by path; nothing here runs a compiler.

#[path = "../buildsys/toolchain.rs"]
#[allow(dead_code)]
mod toolchain;
#[path = "../buildsys/units.rs"]
#[allow(dead_code)]
mod units;

use toolchain::{Family, Tool};

const LINUX: &str = "x86_64-unknown-linux-gnu";
const LINUX_ARM: &str = "aarch64-unknown-linux-gnu";
const MUSL: &str = "x86_64-unknown-linux-musl";
const MACOS: &str = "aarch64-apple-darwin";
const MACOS_X86: &str = "x86_64-apple-darwin";
const FREEBSD: &str = "x86_64-unknown-freebsd";
const OPENBSD: &str = "x86_64-unknown-openbsd";
const NETBSD: &str = "x86_64-unknown-netbsd";
const MSVC: &str = "x86_64-pc-windows-msvc";
const MINGW: &str = "x86_64-pc-windows-gnu";
const THUMB: &str = "thumbv7em-none-eabihf";

fn strings(words: &[&str]) -> Vec<String> {
    words.iter().map(|w| w.to_string()).collect()
}

/// What `CXX` and friends resolve to for `host` in an environment of
/// (name, value) pairs: (variable, program, arguments).
fn compiler_for(host: &str, env: &[(&str, &str)]) -> (String, String, Vec<String>) {
    let get = |name: &str| env.iter().find(|(n, _)| *n == name).map(|(_, v)| v.to_string());
    let tool = match toolchain::first_set(&toolchain::env_names("CXX", host), &get) {
        Some((name, value)) => toolchain::parse_tool(&value, false, &name),
        None => toolchain::parse_tool(toolchain::default_compiler(host), false, ""),
    };
    (tool.origin, tool.program, tool.args)
}

fn tool(program: &str, args: &[&str]) -> Tool {
    Tool {
        program: program.to_string(),
        args: strings(args),
        origin: String::new(),
    }
}

#[test]
fn variable_names_most_specific_first() {
    let cases: &[(&str, &str, &[&str])] = &[
        ("CXX", LINUX, &["CXX_x86_64-unknown-linux-gnu", "CXX_x86_64_unknown_linux_gnu", "HOST_CXX", "CXX"]),
        ("CXXFLAGS", MACOS, &["CXXFLAGS_aarch64-apple-darwin", "CXXFLAGS_aarch64_apple_darwin", "HOST_CXXFLAGS", "CXXFLAGS"]),
        ("AR", MSVC, &["AR_x86_64-pc-windows-msvc", "AR_x86_64_pc_windows_msvc", "HOST_AR", "AR"]),
        // A triple with a dot, and a name without dashes: one underscored form, no repeat.
        ("CXX", "thumbv8m.main-none-eabi", &["CXX_thumbv8m.main-none-eabi", "CXX_thumbv8m_main_none_eabi", "HOST_CXX", "CXX"]),
        ("CXX", "custom", &["CXX_custom", "HOST_CXX", "CXX"]),
    ];
    for (var, host, expected) in cases {
        assert_eq!(toolchain::env_names(var, host), strings(expected), "{} for {}", var, host);
    }
}

#[test]
fn compiler_discovery() {
    let cases: &[(&str, &[(&str, &str)], &str, &str, &[&str])] = &[
        // Defaults: the platform's compiler.
        (LINUX, &[], "", "c++", &[]),
        (MUSL, &[], "", "c++", &[]),
        (MINGW, &[], "", "c++", &[]),
        (NETBSD, &[], "", "c++", &[]),
        (MACOS, &[], "", "clang++", &[]),
        (FREEBSD, &[], "", "clang++", &[]),
        (OPENBSD, &[], "", "clang++", &[]),
        (MSVC, &[], "", "cl.exe", &[]),
        // Each name wins over the ones after it.
        (LINUX, &[("CXX", "g++"), ("HOST_CXX", "clang++")], "HOST_CXX", "clang++", &[]),
        (LINUX, &[("CXX", "/bin/false"), ("CXX_x86_64_unknown_linux_gnu", "g++-12")], "CXX_x86_64_unknown_linux_gnu", "g++-12", &[]),
        (
            LINUX,
            &[("CXX_x86_64_unknown_linux_gnu", "g++"), ("CXX_x86_64-unknown-linux-gnu", "clang++"), ("HOST_CXX", "x")],
            "CXX_x86_64-unknown-linux-gnu",
            "clang++",
            &[],
        ),
        // Another triple's name is not the host's.
        (LINUX, &[("CXX_aarch64_unknown_linux_gnu", "aarch64-linux-gnu-g++"), ("CXX", "g++")], "CXX", "g++", &[]),
        (LINUX_ARM, &[("CXX_aarch64_unknown_linux_gnu", "g++"), ("CXX", "clang++")], "CXX_aarch64_unknown_linux_gnu", "g++", &[]),
        // TARGET_CXX is for the target, never the host.
        (LINUX, &[("TARGET_CXX", "clang++")], "", "c++", &[]),
        // Blank values do not count.
        (LINUX, &[("HOST_CXX", "  "), ("CXX", "clang++")], "CXX", "clang++", &[]),
        // A wrapper and arguments.
        (LINUX, &[("CXX", "ccache g++ -stdlib=libstdc++")], "CXX", "ccache", &["g++", "-stdlib=libstdc++"]),
        (MSVC, &[("CXX", "clang-cl")], "CXX", "clang-cl", &[]),
    ];
    for (host, env, origin, program, args) in cases {
        let got = compiler_for(host, env);
        assert_eq!(got, (origin.to_string(), program.to_string(), strings(args)), "{} with {:?}", host, env);
    }
    // A value naming an existing file is a path, blanks and all.
    let t = toolchain::parse_tool(r"C:\Program Files\LLVM\bin\clang-cl.exe", true, "CXX");
    assert_eq!((t.program.as_str(), t.args.len()), (r"C:\Program Files\LLVM\bin\clang-cl.exe", 0));
}

#[test]
fn family_by_compiler_name() {
    let cases: &[(&str, &[&str], Family)] = &[
        ("c++", &[], Family::Gnu),
        ("g++-12", &[], Family::Gnu),
        ("/usr/bin/clang++", &[], Family::Gnu),
        ("x86_64-w64-mingw32-g++", &[], Family::Gnu),
        ("cl.exe", &[], Family::Msvc),
        ("CL.EXE", &[], Family::Msvc),
        (r"C:\VS\bin\Hostx64\x64\cl.exe", &[], Family::Msvc),
        ("clang-cl", &[], Family::Msvc),
        ("clang-cl-14", &[], Family::Msvc),
        (r"C:\Program Files\LLVM\bin\clang-cl.exe", &[], Family::Msvc),
        ("sccache", &["cl.exe"], Family::Msvc),
        ("ccache", &["clang++"], Family::Gnu),
    ];
    for (program, args, family) in cases {
        assert_eq!(toolchain::family_of(&tool(program, args)), *family, "{} {:?}", program, args);
    }
}

#[test]
fn compile_command_lines() {
    let gnu = tool("ccache", &["g++"]);
    let msvc = tool("cl.exe", &[]);
    let user = strings(&["-march=native"]);
    let cases: &[(Family, &Tool, &str, bool, &[&str])] = &[
        (
            Family::Gnu,
            &gnu,
            LINUX,
            false,
            &["g++", "-std=c++17", "-Og", "-DPURGIFY_COLD_UNOPTIMIZED", "-Wall", "-Wextra", "-fPIC", "-fvisibility=hidden", "-Isrc", "-march=native", "-c", "u.cpp", "-o", "u.o"],
        ),
        (
            Family::Gnu,
            &gnu,
            MACOS_X86,
            false,
            &["g++", "-std=c++17", "-Og", "-DPURGIFY_COLD_UNOPTIMIZED", "-Wall", "-Wextra", "-fPIC", "-fvisibility=hidden", "-Isrc", "-march=native", "-c", "u.cpp", "-o", "u.o"],
        ),
        // MinGW: no -fPIC, no visibility.
        (
            Family::Gnu,
            &gnu,
            MINGW,
            false,
            &["g++", "-std=c++17", "-Og", "-DPURGIFY_COLD_UNOPTIMIZED", "-Wall", "-Wextra", "-Isrc", "-march=native", "-c", "u.cpp", "-o", "u.o"],
        ),
        (
            Family::Msvc,
            &msvc,
            MSVC,
            false,
            &["/nologo", "/std:c++17", "/EHsc", "/O1", "/DPURGIFY_COLD_UNOPTIMIZED", "/W3", "/MD", "/Isrc", "-march=native", "/c", "u.cpp", "/Fou.o"],
        ),
        (
            Family::Msvc,
            &msvc,
            MSVC,
            true,
            &["/nologo", "/std:c++17", "/EHsc", "/O1", "/DPURGIFY_COLD_UNOPTIMIZED", "/W3", "/MT", "/Isrc", "-march=native", "/c", "u.cpp", "/Fou.o"],
        ),
    ];
    for (family, tool, host, crt_static, expected) in cases {
        let base = toolchain::base_flags(*family, host, *crt_static);
        let args = toolchain::compile_args(*family, tool, &base, &user, "u.cpp", "u.o");
        assert_eq!(args, strings(expected), "{:?} on {}", family, host);
    }
    assert_eq!(toolchain::words("  -O2\t-g\n-DX=1 "), strings(&["-O2", "-g", "-DX=1"]));
    assert!(toolchain::words(" \t").is_empty());
}

#[test]
fn archive_the_family_way() {
    assert_eq!((toolchain::object_suffix(Family::Gnu), toolchain::archive_name(Family::Gnu)), (".o", "libpurgify_core.a"));
    assert_eq!((toolchain::object_suffix(Family::Msvc), toolchain::archive_name(Family::Msvc)), (".obj", "purgify_core.lib"));
    // Archivers tried in turn: the usual one, then the compiler's own.
    let cases: &[(Family, &str, &[&str])] = &[
        (Family::Gnu, "c++", &["ar", "gcc-ar", "llvm-ar"]),
        (Family::Gnu, "g++-12", &["ar", "gcc-ar-12", "llvm-ar"]),
        (Family::Gnu, "/opt/cross/bin/x86_64-linux-gnu-g++", &["ar", "/opt/cross/bin/x86_64-linux-gnu-gcc-ar", "llvm-ar"]),
        (Family::Gnu, "clang++-14", &["ar", "llvm-ar-14", "llvm-ar"]),
        (Family::Gnu, "/usr/bin/clang++", &["ar", "/usr/bin/llvm-ar", "llvm-ar"]),
        (Family::Gnu, "clang", &["ar", "llvm-ar"]),
        (Family::Msvc, "cl.exe", &["lib.exe", "llvm-lib"]),
        (Family::Msvc, "clang-cl", &["lib.exe", "llvm-lib"]),
    ];
    for (family, compiler, expected) in cases {
        let got: Vec<String> = toolchain::archivers(*family, None, &tool(compiler, &[])).into_iter().map(|t| t.program).collect();
        assert_eq!(got, strings(expected), "{}", compiler);
    }
    // A named archiver is the only one tried.
    let named = toolchain::archivers(Family::Gnu, Some(tool("llvm-ar-15", &[])), &tool("c++", &[]));
    assert_eq!((named.len(), named[0].program.as_str()), (1, "llvm-ar-15"));

    let objects = strings(&["a.o", "b.o"]);
    assert_eq!(toolchain::archive_args(Family::Gnu, &tool("ar", &[]), "lib.a", &objects), strings(&["crs", "lib.a", "a.o", "b.o"]));
    assert_eq!(
        toolchain::archive_args(Family::Msvc, &tool("lib.exe", &[]), "x.lib", &objects),
        strings(&["/NOLOGO", "/OUT:x.lib", "a.o", "b.o"])
    );
}

/// Each host family's facts, and that the build script's answers follow
/// them: the default compiler, the C++ runtime a plain GNU-family compiler
/// links, and position-independent code.
#[test]
fn one_row_of_facts_per_host_family() {
    let cases: &[(&str, &str, &str, bool)] = &[
        (LINUX, "c++", "stdc++", true),
        (LINUX_ARM, "c++", "stdc++", true),
        (MUSL, "c++", "stdc++", true),
        (THUMB, "c++", "stdc++", true),
        // NetBSD's own compiler is GCC with libstdc++.
        (NETBSD, "c++", "stdc++", true),
        (MACOS, "clang++", "c++", true),
        (MACOS_X86, "clang++", "c++", true),
        (FREEBSD, "clang++", "c++", true),
        (OPENBSD, "clang++", "c++", true),
        (MINGW, "c++", "stdc++", false),
        (MSVC, "cl.exe", "stdc++", false),
    ];
    for (host, compiler, stdlib, pic) in cases {
        let facts = toolchain::host_facts(host);
        assert_eq!((facts.compiler, facts.stdlib, facts.pic), (*compiler, *stdlib, *pic), "{}", host);
        assert_eq!(toolchain::default_compiler(host), *compiler, "{}", host);
        let linked = toolchain::cxx_stdlib(Family::Gnu, host, &tool("c++", &[]), &[], None);
        assert_eq!(linked.as_deref(), Some(*stdlib), "{}", host);
        let flags = toolchain::base_flags(Family::Gnu, host, false);
        assert_eq!(flags.iter().any(|f| f == "-fPIC"), *pic, "{}", host);
    }
}

#[test]
fn cxx_runtime_per_host() {
    let plain = tool("c++", &[]);
    let libcxx = tool("clang++", &["-stdlib=libc++"]);
    let cases: &[(Family, &str, &Tool, &[&str], Option<&str>, Option<&str>)] = &[
        (Family::Gnu, LINUX, &plain, &[], None, Some("stdc++")),
        (Family::Gnu, MUSL, &plain, &[], None, Some("stdc++")),
        (Family::Gnu, MINGW, &plain, &[], None, Some("stdc++")),
        (Family::Gnu, MACOS, &plain, &[], None, Some("c++")),
        (Family::Gnu, MACOS_X86, &plain, &[], None, Some("c++")),
        (Family::Gnu, FREEBSD, &plain, &[], None, Some("c++")),
        (Family::Gnu, OPENBSD, &plain, &[], None, Some("c++")),
        (Family::Gnu, NETBSD, &plain, &[], None, Some("stdc++")),
        (Family::Msvc, MSVC, &plain, &[], None, None),
        // libc++ asked for in the flags or with the compiler; the last word wins.
        (Family::Gnu, LINUX, &plain, &["-stdlib=libc++"], None, Some("c++")),
        (Family::Gnu, LINUX, &libcxx, &[], None, Some("c++")),
        (Family::Gnu, LINUX, &libcxx, &["-stdlib=libstdc++"], None, Some("stdc++")),
        (Family::Gnu, MACOS, &plain, &["-stdlib=libstdc++"], None, Some("stdc++")),
        // The override, whatever the host.
        (Family::Gnu, LINUX, &plain, &[], Some("c++abi"), Some("c++abi")),
        (Family::Msvc, MSVC, &plain, &[], Some("msvcprt"), Some("msvcprt")),
        (Family::Gnu, THUMB, &plain, &[], Some("none"), None),
        (Family::Gnu, LINUX, &libcxx, &[], Some(""), None),
    ];
    for (family, host, compiler, user, forced, expected) in cases {
        let got = toolchain::cxx_stdlib(*family, host, compiler, &strings(user), *forced);
        assert_eq!(got.as_deref(), *expected, "{} {:?} {:?} {:?}", host, compiler.args, user, forced);
    }
}

#[test]
fn units_balanced_by_measured_cost() {
    let mut list = units::parse_list(include_str!("../src/core_sources.txt")).unwrap();
    list.sources.push(units::Source {
        path: "src/syntax/new_file.cpp".to_string(),
        cost: units::UNKNOWN_COST,
    });
    let sources = &list.sources;
    let total: u32 = sources.iter().map(|s| s.cost).sum();
    let costliest = sources.iter().map(|s| s.cost).max().unwrap();
    for count in 1..=units::MAX_UNITS {
        let groups = units::partition(sources, count);
        assert_eq!(groups.len(), count);
        // Every source in exactly one unit, in source order within it.
        let mut seen = vec![0; sources.len()];
        for (cost, members) in &groups {
            assert!(members.windows(2).all(|w| w[0] < w[1]), "{:?}", members);
            assert_eq!(*cost, members.iter().map(|&i| sources[i].cost).sum::<u32>());
            for &i in members {
                seen[i] += 1;
            }
        }
        assert!(seen.iter().all(|&n| n == 1), "{} units: {:?}", count, seen);
        // No unit exceeds an even share by more than the costliest source.
        let heaviest = groups.iter().map(|g| g.0).max().unwrap();
        assert!(heaviest <= total / count as u32 + costliest, "{} units: {:?}", count, groups);
    }
    let cases: &[(usize, usize, usize)] = &[(0, 27, 1), (1, 27, 1), (2, 27, 2), (16, 27, units::MAX_UNITS), (8, 3, 3)];
    for (jobs, count, expected) in cases {
        assert_eq!(units::unit_count(*jobs, *count), *expected, "{} jobs, {} sources", jobs, count);
    }
}

#[test]
fn source_list_read_by_layer() {
    // A tools layer is checked and left out of the derive.
    let list = units::parse_list("# core\nlayer a\n  a/x.cpp 12\n\nlayer b/c\n  b/c/y.cpp\ntools t\n  t/z.cpp 5\n").unwrap();
    assert_eq!(list.layers, ["src/a", "src/b/c"]);
    let sources: Vec<(&str, u32)> = list.sources.iter().map(|s| (s.path.as_str(), s.cost)).collect();
    assert_eq!(sources, [("src/a/x.cpp", 12), ("src/b/c/y.cpp", units::UNKNOWN_COST)]);
    let refused: &[(&str, &str)] = &[
        ("a/x.cpp 1\n", "line 1: a source before the first layer"),
        ("layer a\nb/x.cpp 1\n", "line 2: not a .cpp file in its layer's folder"),
        ("layer a\nab/x.cpp 1\n", "line 2: not a .cpp file in its layer's folder"),
        ("layer a\na/x.hpp 1\n", "line 2: not a .cpp file in its layer's folder"),
        ("layer a\na/x.cpp fast\n", "line 2: the cost is not a whole number"),
        ("layer a\na/x.cpp 1 2\n", "line 2: more than two words"),
        ("layer\n", "line 1: a layer needs its folder"),
        ("layer a\n", "it names no source"),
        ("layer a\na/x.cpp 1\ntools t\na/y.cpp 1\n", "line 4: not a .cpp file in its layer's folder"),
        ("tools t\nt/x.cpp 1\n", "it names no source"),
    ];
    for (text, message) in refused {
        assert_eq!(units::parse_list(text).err().as_deref(), Some(*message), "{:?}", text);
    }
    // The CLI's package: the folder under another name, the tools kept.
    let list = units::parse_list_in("layer a\n  a/x.cpp 12\ntools t\n  t/z.cpp 5\n", "core/", true).unwrap();
    assert_eq!(list.layers, ["core/a", "core/t"]);
    let sources: Vec<(&str, u32)> = list.sources.iter().map(|s| (s.path.as_str(), s.cost)).collect();
    assert_eq!(sources, [("core/a/x.cpp", 12), ("core/t/z.cpp", 5)]);
    assert_eq!(
        units::parse_list_in("tools t\n", "core/", true).err().as_deref(),
        Some("it names no source")
    );
}

// A source that opens a region of code for rare inputs closes it: build.rs
// includes several sources into one unit, and an open region would leave the
// next source unoptimised.
#[test]
fn cold_regions_closed() {
    let list = units::parse_list(include_str!("../src/core_sources.txt")).unwrap();
    let root = std::path::Path::new(env!("CARGO_MANIFEST_DIR"));
    for source in &list.sources {
        let text = std::fs::read_to_string(root.join(&source.path)).unwrap();
        let lines: Vec<&str> = text.lines().map(str::trim).collect();
        let begins: Vec<usize> = (0..lines.len()).filter(|&i| lines[i] == "PURGIFY_COLD_BEGIN").collect();
        let ends: Vec<usize> = (0..lines.len()).filter(|&i| lines[i] == "PURGIFY_COLD_END").collect();
        assert!(begins.len() <= 1 && begins.len() == ends.len(), "{}: {:?} {:?}", source.path, begins, ends);
        if let (Some(b), Some(e)) = (begins.first(), ends.first()) {
            assert!(b < e, "{}: the region ends before it begins", source.path);
        }
    }
}
