//! The host's C++ toolchain as the build script drives it: which variables
//! name the compiler, its flags and the archiver, the compiler family, the
//! command lines and the C++ runtime to link.
//!
//! Plain functions of the host triple and the environment, so that
//! `tests/toolchain.rs` checks them for every host without running anything.
//! Shared with `build.rs` through `#[path]`; keep it to Rust 1.63 and to
//! plain code (the build script is compiled on every clean build).

/// How a compiler takes its options.
#[derive(Clone, Copy, PartialEq, Eq, Debug)]
pub enum Family {
    /// GCC and Clang: `-std=c++17 -c SRC -o OBJ`, archived with `ar`.
    Gnu,
    /// MSVC's `cl.exe` and `clang-cl`: `/std:c++17 /c SRC /FoOBJ`, archived
    /// with `lib.exe`.
    Msvc,
}

/// A program and the arguments that come with it (`CXX="ccache g++"`).
pub struct Tool {
    pub program: String,
    pub args: Vec<String>,
    /// The variable that named it, or "" for the platform's default.
    pub origin: String,
}

/// The variables that choose `var` for the host, most specific first, the
/// way Rust build scripts conventionally read them: `CXX_<triple>`, the
/// triple with underscores, `HOST_CXX`, `CXX`. A proc-macro is always built
/// for the host, so `TARGET_CXX` never applies.
pub fn env_names(var: &str, host: &str) -> Vec<String> {
    let mut names = Vec::with_capacity(4);
    let mut exact = String::from(var);
    exact.push('_');
    exact.push_str(host);
    let underscored = replace_bytes(&exact, b'-', b'.', b'_');
    let mut prefixed = String::from("HOST_");
    prefixed.push_str(var);
    names.push(exact);
    if names[0] != underscored {
        names.push(underscored);
    }
    names.push(prefixed);
    names.push(String::from(var));
    names
}

/// The first of `names` that `get` finds set to something other than
/// blanks: (name, value).
pub fn first_set(names: &[String], get: &dyn Fn(&str) -> Option<String>) -> Option<(String, String)> {
    for name in names {
        if let Some(value) = get(name) {
            if !trim_blanks(&value).is_empty() {
                return Some((name.clone(), value));
            }
        }
    }
    None
}

/// What the build script takes from the host triple when no variable says
/// otherwise.
pub struct Host {
    /// The compiler it runs when no variable names one.
    pub compiler: &'static str,
    /// The C++ runtime that a GNU-family compiler links there: the one of
    /// the system's own compiler.
    pub stdlib: &'static str,
    /// Whether GNU-family compiles take `-fPIC -fvisibility=hidden`: not on
    /// Windows, where everything is position independent already and MinGW's
    /// compilers warn about both.
    pub pic: bool,
}

/// One row per host family, the first whose text the triple holds; the last
/// row, with an empty text, is every other host (Linux, musl, the rest).
const HOSTS: &[(&str, Host)] = &[
    ("-msvc", Host { compiler: "cl.exe", stdlib: "stdc++", pic: false }),
    ("-windows", Host { compiler: "c++", stdlib: "stdc++", pic: false }),
    ("-apple-", Host { compiler: "clang++", stdlib: "c++", pic: true }),
    ("freebsd", Host { compiler: "clang++", stdlib: "c++", pic: true }),
    ("openbsd", Host { compiler: "clang++", stdlib: "c++", pic: true }),
    // GCC and libstdc++ are NetBSD's own.
    ("netbsd", Host { compiler: "c++", stdlib: "stdc++", pic: true }),
    ("", Host { compiler: "c++", stdlib: "stdc++", pic: true }),
];

/// The row of `host`.
pub fn host_facts(host: &str) -> &'static Host {
    for (text, facts) in HOSTS {
        if has(host, text) {
            return facts;
        }
    }
    &HOSTS[HOSTS.len() - 1].1
}

/// The compiler a host uses when no variable names one.
pub fn default_compiler(host: &str) -> &'static str {
    host_facts(host).compiler
}

/// A variable's value as a program and its arguments: split on blanks
/// (`ccache g++`, `clang++ -stdlib=libc++`) unless the whole value names an
/// existing file (`C:\Program Files\LLVM\bin\clang-cl.exe`).
pub fn parse_tool(value: &str, names_a_file: bool, origin: &str) -> Tool {
    let mut tool = Tool {
        program: String::new(),
        args: Vec::new(),
        origin: String::from(origin),
    };
    if names_a_file {
        tool.program = String::from(trim_blanks(value));
        return tool;
    }
    for word in words(value) {
        if tool.program.is_empty() {
            tool.program = word;
        } else {
            tool.args.push(word);
        }
    }
    tool
}

fn is_blank(b: u8) -> bool {
    b == b' ' || b == b'\t' || b == b'\n' || b == b'\r'
}

/// `value` split on ASCII blanks, the way a shell would without quotes.
pub fn words(value: &str) -> Vec<String> {
    let bytes = value.as_bytes();
    let mut out = Vec::new();
    let mut i = 0;
    while i < bytes.len() {
        while i < bytes.len() && is_blank(bytes[i]) {
            i += 1;
        }
        let start = i;
        while i < bytes.len() && !is_blank(bytes[i]) {
            i += 1;
        }
        if i > start {
            out.push(String::from(&value[start..i]));
        }
    }
    out
}

/// `value` without leading and trailing ASCII blanks.
pub fn trim_blanks(value: &str) -> &str {
    let bytes = value.as_bytes();
    let mut start = 0;
    let mut end = bytes.len();
    while start < end && is_blank(bytes[start]) {
        start += 1;
    }
    while end > start && is_blank(bytes[end - 1]) {
        end -= 1;
    }
    &value[start..end]
}

/// Where `needle` first occurs in `hay`. Plain byte comparison: the
/// standard library's string searchers are much more code to compile.
pub fn position(hay: &str, needle: &str) -> Option<usize> {
    let h = hay.as_bytes();
    let n = needle.as_bytes();
    let mut i = 0;
    while i + n.len() <= h.len() {
        if &h[i..i + n.len()] == n {
            return Some(i);
        }
        i += 1;
    }
    None
}

pub fn has(hay: &str, needle: &str) -> bool {
    position(hay, needle).is_some()
}

/// `text` with the ASCII bytes `a` and `b` replaced by `to`.
pub fn replace_bytes(text: &str, a: u8, b: u8, to: u8) -> String {
    let mut bytes = Vec::with_capacity(text.len());
    for &c in text.as_bytes() {
        bytes.push(if c == a || c == b { to } else { c });
    }
    match String::from_utf8(bytes) {
        Ok(out) => out,
        // Cannot happen: ASCII for ASCII keeps UTF-8 valid.
        Err(_) => String::from(text),
    }
}

fn push_all(out: &mut Vec<String>, items: &[String]) {
    for item in items {
        out.push(item.clone());
    }
}

/// Where the file name starts in a path written either way.
fn name_start(path: &str) -> usize {
    let bytes = path.as_bytes();
    let mut i = bytes.len();
    while i > 0 && bytes[i - 1] != b'/' && bytes[i - 1] != b'\\' {
        i -= 1;
    }
    i
}

/// `C:\LLVM\bin\clang-cl.EXE` -> `clang-cl`.
fn base_name(program: &str) -> String {
    let mut name = program[name_start(program)..].to_ascii_lowercase();
    if name.ends_with(".exe") {
        name.truncate(name.len() - 4);
    }
    name
}

fn is_wrapper(name: &str) -> bool {
    name == "ccache" || name == "sccache" || name == "distcc" || name == "buildcache"
}

/// The family, from the compiler's name (behind a compiler cache if there
/// is one): `cl` and `clang-cl` take MSVC's options, everything else GCC's.
pub fn family_of(tool: &Tool) -> Family {
    let mut name = base_name(&tool.program);
    if is_wrapper(&name) && !tool.args.is_empty() {
        name = base_name(&tool.args[0]);
    }
    if name == "cl" || has(&name, "clang-cl") {
        Family::Msvc
    } else {
        Family::Gnu
    }
}

/// The fixed options of every compile, before the user's flags.
pub fn base_flags(family: Family, host: &str, crt_static: bool) -> Vec<String> {
    let mut flags = Flags(Vec::with_capacity(10));
    match family {
        Family::Gnu => {
            flags.push("-std=c++17");
            // -Og: compiles about as fast as -O0 and runs five times faster;
            // code for rare inputs is not optimised at all (base/cold_code.hpp).
            flags.push("-Og");
            flags.push("-DPURGIFY_COLD_UNOPTIMIZED");
            flags.push("-Wall");
            flags.push("-Wextra");
            if host_facts(host).pic {
                flags.push("-fPIC");
                flags.push("-fvisibility=hidden");
            }
            flags.push("-Isrc");
        }
        Family::Msvc => {
            flags.push("/nologo");
            flags.push("/std:c++17");
            // C++ exceptions, none through `extern "C"` functions.
            flags.push("/EHsc");
            flags.push("/O1");
            flags.push("/DPURGIFY_COLD_UNOPTIMIZED");
            flags.push("/W3");
            // The C runtime that rustc links: static only with crt-static.
            flags.push(if crt_static { "/MT" } else { "/MD" });
            flags.push("/Isrc");
        }
    }
    flags.0
}

struct Flags(Vec<String>);

impl Flags {
    fn push(&mut self, flag: &str) {
        self.0.push(String::from(flag));
    }
}


/// Arguments after the program for compiling `source` into `object`: the
/// tool's own arguments, the fixed flags, the user's, then the files.
pub fn compile_args(family: Family, tool: &Tool, base: &[String], user: &[String], source: &str, object: &str) -> Vec<String> {
    let mut args = Vec::with_capacity(tool.args.len() + base.len() + user.len() + 4);
    push_all(&mut args, &tool.args);
    push_all(&mut args, base);
    push_all(&mut args, user);
    match family {
        Family::Gnu => {
            args.push(String::from("-c"));
            args.push(String::from(source));
            args.push(String::from("-o"));
            args.push(String::from(object));
        }
        Family::Msvc => {
            args.push(String::from("/c"));
            args.push(String::from(source));
            let mut out = String::from("/Fo");
            out.push_str(object);
            args.push(out);
        }
    }
    args
}

/// File names of an object and of the archive, the family's way.
pub fn object_suffix(family: Family) -> &'static str {
    match family {
        Family::Gnu => ".o",
        Family::Msvc => ".obj",
    }
}

/// `purgify_core` as a static library the family's linker looks for.
pub fn archive_name(family: Family) -> &'static str {
    match family {
        Family::Gnu => "libpurgify_core.a",
        Family::Msvc => "purgify_core.lib",
    }
}

/// The archivers to try, in order: the one the variables name, else the
/// family's usual one and then the compiler's own (for a host without `ar`,
/// such as a toolchain that ships only `llvm-ar` or `gcc-ar`).
pub fn archivers(family: Family, named: Option<Tool>, compiler: &Tool) -> Vec<Tool> {
    let mut out = Vec::with_capacity(3);
    if let Some(tool) = named {
        out.push(tool);
        return out;
    }
    match family {
        Family::Gnu => {
            push_new(&mut out, String::from("ar"));
            push_new(&mut out, own_archiver(compiler));
            push_new(&mut out, String::from("llvm-ar"));
        }
        Family::Msvc => {
            push_new(&mut out, String::from("lib.exe"));
            push_new(&mut out, String::from("llvm-lib"));
        }
    }
    out
}

fn push_new(tools: &mut Vec<Tool>, program: String) {
    for tool in tools.iter() {
        if tool.program == program {
            return;
        }
    }
    tools.push(Tool {
        program,
        args: Vec::new(),
        origin: String::new(),
    });
}

/// The archiver that ships beside a GCC or Clang compiler:
/// `x86_64-linux-gnu-g++-12` -> `x86_64-linux-gnu-gcc-ar-12`,
/// `clang++-14` -> `llvm-ar-14`.
fn own_archiver(compiler: &Tool) -> String {
    let mut program = compiler.program.as_str();
    if is_wrapper(&base_name(program)) && !compiler.args.is_empty() {
        program = compiler.args[0].as_str();
    }
    let (dir, name) = program.split_at(name_start(program));
    let mut out = String::from(dir);
    if let Some(i) = position(name, "clang") {
        // clang++-14, clang-14: the version suffix stays.
        let mut rest = &name[i + 5..];
        if rest.starts_with("++") {
            rest = &rest[2..];
        }
        out.push_str("llvm-ar");
        out.push_str(rest);
    } else if let Some(i) = position(name, "g++") {
        out.push_str(&name[..i]);
        out.push_str("gcc-ar");
        out.push_str(&name[i + 3..]);
    } else {
        out.push_str("gcc-ar");
    }
    out
}

/// Arguments after the program for archiving `objects` into `archive`.
pub fn archive_args(family: Family, tool: &Tool, archive: &str, objects: &[String]) -> Vec<String> {
    let mut args = Vec::with_capacity(tool.args.len() + objects.len() + 2);
    push_all(&mut args, &tool.args);
    match family {
        Family::Gnu => {
            args.push(String::from("crs"));
            args.push(String::from(archive));
        }
        Family::Msvc => {
            args.push(String::from("/NOLOGO"));
            let mut out = String::from("/OUT:");
            out.push_str(archive);
            args.push(out);
        }
    }
    push_all(&mut args, objects);
    args
}

/// The C++ runtime library to link after the core, if any: the host's
/// (`stdc++` on GNU systems and NetBSD, `c++` where libc++ is the system's:
/// Apple, FreeBSD, OpenBSD) unless the flags ask for the other; none with
/// MSVC (its runtime comes with the C runtime).
/// `PURGIFY_CXX_STDLIB` overrides it; empty or `none` links none.
pub fn cxx_stdlib(family: Family, host: &str, compiler: &Tool, user: &[String], forced: Option<&str>) -> Option<String> {
    if let Some(name) = forced {
        let name = trim_blanks(name);
        if name.is_empty() || name == "none" {
            return None;
        }
        return Some(String::from(name));
    }
    if family == Family::Msvc {
        return None;
    }
    // The last -stdlib= wins, as in the compiler.
    let mut chosen = None;
    for args in [&compiler.args[..], user].iter() {
        for arg in args.iter() {
            if arg == "-stdlib=libc++" {
                chosen = Some("c++");
            } else if arg == "-stdlib=libstdc++" {
                chosen = Some("stdc++");
            }
        }
    }
    if let Some(name) = chosen {
        return Some(String::from(name));
    }
    Some(String::from(host_facts(host).stdlib))
}
