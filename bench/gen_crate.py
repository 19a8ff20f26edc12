#!/usr/bin/env python3
"""Generates the crates that measure what the derives cost in the compiler.

A workspace under OUT with:
  derived/      N types, each `#[derive(Purgify, PurgifyOnDrop)]`
  handwritten/  the same types without the derives, followed by the very code
                that the derives generate (from `purgify-expand FILE.rs`)
  noop/         the hand-written crate plus a derive that does nothing: the
                types keep their derive attributes, which now name
                noop_derive's macros (they walk their input and return
                nothing), so it pays the compiler's proc-macro machinery alone
  noop_derive/  that do-nothing proc-macro crate, std only
  replay/       the types with both derives, which name replay_derive's macros
  replay_derive/ derives that walk their input and return the code our derives
                generate for that type, parsed with one `TokenStream::from_str`
                per call (call-site spans): what the compiler pays for the
                generated code arriving through the proc-macro bridge, with no
                per-token traffic

Usage: gen_crate.py --expand build/perf/purgify-expand [--types 2000] OUT
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

CONCRETE = [
    "u8",
    "u32",
    "u64",
    "i64",
    "bool",
    "char",
    "f64",
    "String",
    "Vec<u8>",
    "[u8; 32]",
    "Option<String>",
    "Box<u64>",
    "(u16, String)",
    "Vec<Option<[u32; 4]>>",
    "::std::string::String",
]


def field_types(rng, n, generic=None):
    out = []
    for _ in range(n):
        if generic and rng.random() < 0.4:
            t = rng.choice(generic)
            out.append(rng.choice([t, "Vec<%s>" % t, "Option<%s>" % t, "Box<%s>" % t]))
        else:
            out.append(rng.choice(CONCRETE))
    return out


def named_fields(rng, n, generic=None, indent="    ", skip_ref=None, vis="pub "):
    lines = []
    for k, ty in enumerate(field_types(rng, n, generic)):
        lines.append("%s%sf%d: %s," % (indent, vis, k, ty))
    if skip_ref:
        lines.append("%s#[purgify(skip)]" % indent)
        lines.append("%s%slabel: &%s str," % (indent, vis, skip_ref))
    return lines


def gen_type(rng, i):
    """One type definition, as lines; attributes each on a line of their own."""
    shape = i % 10
    name = "T%d" % i
    lines = []
    if rng.random() < 0.3:
        lines.append("/// Generated type number %d." % i)
    lines.append("#[derive(Purgify, PurgifyOnDrop)]")
    if shape == 0:  # plain named struct
        lines.append("pub struct %s {" % name)
        lines += named_fields(rng, rng.randint(2, 8), skip_ref="'static" if rng.random() < 0.5 else None)
        lines.append("}")
    elif shape == 1:  # tuple struct
        tys = field_types(rng, rng.randint(1, 5))
        lines.append("pub struct %s(%s);" % (name, ", ".join("pub " + t for t in tys)))
    elif shape == 2:  # generic struct
        lines.append("pub struct %s<T: Purgify> {" % name)
        lines += named_fields(rng, rng.randint(2, 6), generic=["T"])
        lines.append("    pub t: T,")
        lines.append("}")
    elif shape == 3:  # lifetime, bounds, where clause
        lines.append("pub struct %s<'a, T: Purgify + Clone> where T: Default {" % name)
        lines += named_fields(rng, rng.randint(1, 5), generic=["T"], skip_ref="'a")
        lines.append("    pub marker: ::core::marker::PhantomData<&'a T>,")
        lines.append("}")
    elif shape in (4, 5):  # enum of every variant shape
        lines.append("pub enum %s {" % name)
        for v in range(rng.randint(2, 8)):
            kind = rng.randrange(4)
            if kind == 0:
                lines.append("    V%d," % v)
            elif kind == 1:
                lines.append("    V%d(%s)," % (v, ", ".join(field_types(rng, rng.randint(1, 3)))))
            elif kind == 2:
                lines.append("    V%d {" % v)
                lines += named_fields(rng, rng.randint(1, 4), indent="        ", vis="")
                lines.append("    },")
            else:
                lines.append("    #[purgify(skip)]")
                lines.append("    V%d(&'static str)," % v)
        lines.append("}")
    elif shape == 6:  # generic enum
        lines.append("pub enum %s<T: Purgify, U: Purgify> {" % name)
        lines.append("    A(T),")
        lines.append("    B { u: U, n: u8 },")
        lines.append("    C(Vec<T>, Option<U>),")
        lines.append("    D,")
        lines.append("}")
    elif shape == 7:  # const generic
        lines.append("pub struct %s<const N: usize> {" % name)
        lines.append("    pub key: [u8; N],")
        lines += named_fields(rng, rng.randint(1, 4))
        lines.append("}")
    elif shape == 8:  # user-written bound
        lines.append('#[purgify(bound = "T: Purgify")]')
        lines.append("pub struct %s<T: Purgify> {" % name)
        lines.append("    pub boxed: Box<T>,")
        lines += named_fields(rng, rng.randint(1, 4))
        lines.append("}")
    else:  # larger struct
        lines.append("pub struct %s {" % name)
        lines += named_fields(rng, rng.randint(10, 20))
        lines.append("}")
    return lines


def is_derive_attr(line):
    s = line.strip()
    return s.startswith("#[derive(") or s.startswith("#[purgify(")


HEADER = """\
// Generated by bench/gen_crate.py: {what}.
// Warnings are off in all three crates alike: the written-out code would
// otherwise report what the compiler does not report for generated code.
#![allow(warnings)]

use purgify::Purgify;
{uses}
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def cargo_toml(name, deps, proc_macro=False):
    lib = "\n[lib]\nproc-macro = true\n" if proc_macro else ""
    dep_lines = "".join("%s = { path = %s }\n" % (k, quote(v)) for k, v in deps)
    return (
        '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n%s'
        "\n[dependencies]\n%s" % (name, lib, dep_lines)
    )


def quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


# Counts the trees of a stream: the walk of both floor derives.
WALK = """\
/// Counts the trees of a stream.
fn walk(stream: TokenStream) -> usize {
    let mut n = 0;
    for tree in stream {
        n += 1;
        if let TokenTree::Group(g) = tree {
            n += walk(g.stream());
        }
    }
    n
}
"""

NOOP_DERIVE = """\
//! Derives that walk their input and generate nothing: what a derive costs
//! the compiler before it does any work of its own.
extern crate proc_macro;

use proc_macro::{TokenStream, TokenTree};

""" + WALK + """
#[proc_macro_derive(Purgify, attributes(purgify))]
pub fn purgify(input: TokenStream) -> TokenStream {
    std::hint::black_box(walk(input));
    TokenStream::new()
}

#[proc_macro_derive(PurgifyOnDrop, attributes(purgify))]
pub fn purgify_on_drop(input: TokenStream) -> TokenStream {
    std::hint::black_box(walk(input));
    TokenStream::new()
}
"""


REPLAY_DERIVE = """\
//! Derives that walk their input and return, for the type they find, the text
//! that purgify_derive generates for it, parsed with one `from_str` per call.
extern crate proc_macro;

use proc_macro::{TokenStream, TokenTree};

mod expansions;

""" + WALK + """
/// Walks the input; returns the name after the first top-level `struct`,
/// `enum` or `union`.
fn type_name(input: TokenStream) -> Option<String> {
    let mut keyword = false;
    let mut name = None;
    let mut n = 0;
    for tree in input {
        n += 1;
        match tree {
            TokenTree::Group(g) => n += walk(g.stream()),
            TokenTree::Ident(i) if name.is_none() => {
                let text = i.to_string();
                if keyword {
                    name = Some(text);
                } else {
                    keyword = text == "struct" || text == "enum" || text == "union";
                }
            }
            _ => {}
        }
    }
    std::hint::black_box(n);
    name
}

fn replay(input: TokenStream, which: usize) -> TokenStream {
    let name = type_name(input).expect("no type name");
    let table = expansions::TABLE;
    let k = table.binary_search_by(|e| e.0.cmp(name.as_str())).expect("unknown type");
    let text = if which == 0 { table[k].1 } else { table[k].2 };
    text.parse().unwrap()
}

#[proc_macro_derive(Purgify, attributes(purgify))]
pub fn purgify(input: TokenStream) -> TokenStream {
    replay(input, 0)
}

#[proc_macro_derive(PurgifyOnDrop, attributes(purgify))]
pub fn purgify_on_drop(input: TokenStream) -> TokenStream {
    replay(input, 1)
}
"""


def split_expansions(expanded):
    """The output of `purgify-expand FILE.rs` as {type: {derive: text}}."""
    table = {}
    current = None
    for line in expanded.splitlines(keepends=True):
        # The header may go on with the type's position: "... for T0 at FILE:LINE:COL".
        m = re.match(r"// (Purgify|PurgifyOnDrop) for (\w+)(?: at .*)?$", line.rstrip("\n"))
        if m:
            current = table.setdefault(m.group(2), {}).setdefault(m.group(1), [])
        elif current is not None:
            current.append(line)
    return {name: {d: "".join(lines) for d, lines in ds.items()} for name, ds in table.items()}


def replay_table(expanded):
    """expansions.rs of replay_derive: (type, Purgify text, PurgifyOnDrop text),
    sorted by type name for a binary search."""
    rows = []
    for name, ds in sorted(split_expansions(expanded).items()):
        rows.append("    (%s, %s, %s),\n" % (rust_str(name), rust_str(ds.get("Purgify", "")), rust_str(ds.get("PurgifyOnDrop", ""))))
    return "pub static TABLE: &[(&str, &str, &str)] = &[\n%s];\n" % "".join(rows)


def rust_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def snapshot(out):
    """Copies the derive crate and the runtime into OUT, so that edits to the
    repository during a measurement do not rebuild them."""
    derive_dir = os.path.join(out, "purgify_derive")
    runtime = os.path.join(out, "runtime")
    for d in (derive_dir, runtime):
        shutil.rmtree(d, ignore_errors=True)
    os.makedirs(derive_dir)
    for name in ("build.rs", "README.md"):
        shutil.copy(os.path.join(REPO, name), derive_dir)
    ignore = shutil.ignore_patterns("*.o", "*.a")
    shutil.copytree(os.path.join(REPO, "src"), os.path.join(derive_dir, "src"), ignore=ignore)
    # The build script's modules, where the tree has them.
    if os.path.isdir(os.path.join(REPO, "buildsys")):
        shutil.copytree(os.path.join(REPO, "buildsys"), os.path.join(derive_dir, "buildsys"))
    shutil.copytree(os.path.join(REPO, "runtime", "src"), os.path.join(runtime, "src"))
    # Its build script; its manifest names its examples and tests, which
    # cargo then wants to find.
    if os.path.isfile(os.path.join(REPO, "runtime", "build.rs")):
        shutil.copy(os.path.join(REPO, "runtime", "build.rs"), runtime)
    for extra in ("examples", "tests"):
        if os.path.isdir(os.path.join(REPO, "runtime", extra)):
            shutil.copytree(os.path.join(REPO, "runtime", extra), os.path.join(runtime, extra))
    for d, src in ((derive_dir, "Cargo.toml"), (runtime, "runtime/Cargo.toml")):
        with open(os.path.join(REPO, src)) as f:
            toml = f.read()
        # The copies are members of the generated workspace and need no
        # tables of their own for tests.
        toml = re.sub(r"(?ms)^\[(workspace|dev-dependencies)\].*?(?=^\[|\Z)", "", toml)
        # The runtime's optional `derive` dependency names the derive crate
        # by its place in the repository.
        toml = toml.replace('path = ".."', 'path = "../purgify_derive"')
        write(os.path.join(d, "Cargo.toml"), toml)
    return derive_dir, runtime


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--types", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--expand", required=True, help="the purgify-expand binary")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    types = [gen_type(rng, i) for i in range(args.types)]
    with_derives = "\n".join("\n".join(t) + "\n" for t in types)
    without = "\n".join("\n".join(l for l in t if not is_derive_attr(l)) + "\n" for t in types)

    out = os.path.abspath(args.out)
    derived_src = HEADER.format(what="the types with both derives", uses="use purgify_derive::{Purgify, PurgifyOnDrop};\n")
    derived_src += with_derives
    write(os.path.join(out, "derived/src/lib.rs"), derived_src)

    expanded = subprocess.run(
        [args.expand, os.path.join(out, "derived/src/lib.rs")], check=True, capture_output=True, text=True
    ).stdout
    if "compile_error" in expanded:
        sys.exit("gen_crate.py: the expansion reported an error")

    write(
        os.path.join(out, "handwritten/src/lib.rs"),
        HEADER.format(what="the same types and the code the derives generate, written out", uses="")
        + without
        + "\n"
        + expanded,
    )
    write(
        os.path.join(out, "noop/src/lib.rs"),
        HEADER.format(what="the written-out code plus do-nothing derives", uses="use noop_derive::{Purgify, PurgifyOnDrop};\n")
        + with_derives
        + "\n"
        + expanded,
    )
    write(os.path.join(out, "noop_derive/src/lib.rs"), NOOP_DERIVE)
    write(
        os.path.join(out, "replay/src/lib.rs"),
        HEADER.format(what="the types with derives that replay the generated code as text", uses="use replay_derive::{Purgify, PurgifyOnDrop};\n")
        + with_derives,
    )
    write(os.path.join(out, "replay_derive/src/lib.rs"), REPLAY_DERIVE)
    write(os.path.join(out, "replay_derive/src/expansions.rs"), replay_table(expanded))

    derive_dir, runtime = snapshot(out)
    write(os.path.join(out, "derived/Cargo.toml"), cargo_toml("gen_derived", [("purgify", runtime), ("purgify_derive", derive_dir)]))
    write(os.path.join(out, "handwritten/Cargo.toml"), cargo_toml("gen_handwritten", [("purgify", runtime)]))
    write(
        os.path.join(out, "noop/Cargo.toml"),
        cargo_toml("gen_noop", [("purgify", runtime), ("noop_derive", os.path.join(out, "noop_derive"))]),
    )
    write(os.path.join(out, "noop_derive/Cargo.toml"), cargo_toml("noop_derive", [], proc_macro=True))
    write(
        os.path.join(out, "replay/Cargo.toml"),
        cargo_toml("gen_replay", [("purgify", runtime), ("replay_derive", os.path.join(out, "replay_derive"))]),
    )
    write(os.path.join(out, "replay_derive/Cargo.toml"), cargo_toml("replay_derive", [], proc_macro=True))
    # A workspace of its own, so that the repository's workspace does not
    # claim these crates when OUT lies inside it.
    write(
        os.path.join(out, "Cargo.toml"),
        '[workspace]\nresolver = "2"\nmembers = ["derived", "handwritten", "noop", "noop_derive", "replay", "replay_derive", "purgify_derive", "runtime"]\n',
    )
    lines = with_derives.count("\n")
    print("gen_crate.py: %d types, %d lines of definitions, %d lines generated, in %s" % (args.types, lines, expanded.count("\n"), out))


if __name__ == "__main__":
    main()
