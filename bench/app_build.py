#!/usr/bin/env python3
"""Clean build of an application: ours against the syn-based derive.

What a user feels is the clean build of an application, where syn is built
anyway for serde's, thiserror's or clap's derives and our crate compiles
beside it. Two applications, the same but for the derive of their 24
secret types: `ours` on purgify_derive, `syn` on bench/syn_twin (the same two
derives on syn with `full`, `extra-traits` and `visit`). Both also derive
serde's Serialize and Deserialize, thiserror's Error and clap's Parser, all
on syn 1, from Debian's packages (librust-serde-dev,
librust-serde-derive-dev, librust-thiserror-dev, librust-clap-dev,
librust-clap-derive-dev, librust-syn-dev, librust-quote-dev,
librust-proc-macro2-dev), through a local directory registry of every crate
in /usr/share/cargo/registry and this repository's two crates as `cargo
package` makes them (bench/clean_build.py's registry).

Each round, for each CPU set, both applications (and with --before the one
on an earlier checkout's derive) in a random order: `taskset -c CPUS cargo
build -jN --offline`, debug, from an empty target directory. Prints the
median and minimum wall seconds, the median CPU seconds and the median of
the per-round ratios ours/syn (and ours/before). With --timings, one more
build of each per CPU set with cargo's --timings: each unit's duration,
longest first, and their sum per crate.

Usage: app_build.py [--rounds 5] [--sets 2,3:2 4-11:8] [--before CHECKOUT]
                    [--work DIR] [--timings]
"""

import argparse
import json
import os
import random
import re
import shutil
import statistics
import sys
import tempfile
import types

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clean_build  # noqa: E402

REPO = clean_build.REPO
NEEDED = ["serde", "serde_derive", "thiserror", "thiserror-impl", "clap", "clap_derive", "syn", "quote",
          "proc-macro2"]

# Ten shapes of secret, cycled over the 24 types. A generic one bounds its
# parameters itself: the drop derive adds no bounds, and Drop needs them.
SHAPES = [
    "pub struct Secret{n} {{\n    pub key: [u8; 32],\n    pub password: String,\n    #[purgify(skip)]\n"
    "    pub id: u64,\n}}\n",
    "pub struct Secret{n}(pub Vec<u8>, pub [u64; 4], #[purgify(skip)] pub u32);\n",
    "pub enum Secret{n} {{\n    Empty,\n    Pin(u32),\n    Pair {{ user: String, pass: String }},\n"
    "    #[purgify(skip)]\n    Public(u64),\n}}\n",
    "pub struct Secret{n}<T: Purgify> {{\n    pub inner: T,\n    pub salt: [u8; 16],\n}}\n",
    "pub struct Secret{n}<'a, T: Clone>\nwhere\n    T: Purgify + Default,\n{{\n    pub values: Vec<T>,\n"
    "    #[purgify(skip)]\n    pub label: &'a str,\n}}\n",
    "pub struct Secret{n}<const N: usize> {{\n    pub bytes: [u8; N],\n    pub len: usize,\n}}\n",
    "pub enum Secret{n}<K: Purgify> {{\n    Key(K),\n    Keys {{ first: K, rest: Vec<K> }},\n}}\n",
    "/// A token as the server issued it.\npub struct Secret{n} {{\n    pub token: String,\n"
    "    pub refresh: Option<String>,\n    pub expiry: u64,\n    pub scopes: Vec<String>,\n}}\n",
    "pub struct Secret{n} {{\n    pub a: u8,\n    pub b: u16,\n    pub c: u32,\n    pub d: u64,\n"
    "    pub e: i64,\n    pub f: bool,\n    pub g: char,\n    pub h: String,\n}}\n",
    "pub struct Secret{n}<T: Purgify>(pub Option<T>, pub Box<[u8]>);\n",
]

APP = """use clap::Parser;
use purgify::Purgify;
use serde::{{Deserialize, Serialize}};

/// What the tool reads from its configuration file.
#[derive(Serialize, Deserialize, Debug, Default)]
pub struct Config {{
    pub name: String,
    pub retries: Option<u32>,
    pub servers: Vec<Server>,
}}

#[derive(Serialize, Deserialize, Debug, Default)]
pub struct Server {{
    pub host: String,
    pub port: u16,
    #[serde(default)]
    pub tags: Vec<String>,
}}

#[derive(Serialize, Deserialize, Debug)]
#[serde(tag = "kind", rename_all = "snake_case")]
pub enum Event {{
    Login {{ user: String }},
    Logout {{ user: String, after_s: u64 }},
    Rotate,
}}

#[derive(thiserror::Error, Debug)]
pub enum AppError {{
    #[error("cannot read {{path}}: {{source}}")]
    Read {{ path: String, source: std::io::Error }},
    #[error("bad configuration: {{0}}")]
    Config(String),
    #[error("no server named {{0:?}}")]
    NoServer(String),
}}

/// Keeps secrets, and wipes them.
#[derive(Parser, Debug)]
#[command(name = "vault", version, about)]
pub struct Cli {{
    /// The configuration file.
    #[arg(short, long, default_value = "vault.toml")]
    pub config: String,
    /// How many times to retry.
    #[arg(short, long, default_value_t = 3)]
    pub retries: u32,
    #[command(subcommand)]
    pub command: Option<Command>,
}}

#[derive(clap::Subcommand, Debug)]
pub enum Command {{
    /// Stores a secret.
    Put {{ name: String }},
    /// Wipes every secret.
    Wipe,
}}

{secrets}
fn main() {{
    let cli = Cli::parse();
    let mut secret = Secret0 {{ key: [7; 32], password: cli.config.clone(), id: 1 }};
    secret.purgify();
    let config = Config {{ name: cli.config, retries: Some(cli.retries), servers: Vec::new() }};
    let err = AppError::Config(format!("{{:?}} {{:?}}", config, cli.command));
    println!("{{}} {{}}", err, secret.key[0]);
}}
"""


def secrets_source(derive_path):
    out = []
    for n in range(24):
        out.append("#[derive(%sPurgify, %sPurgifyOnDrop)]\n" % (derive_path, derive_path)
                   + SHAPES[n % len(SHAPES)].format(n=n))
    return "\n".join(out)


def make_app(home, name, derive_crate, path):
    crate = os.path.join(home, name)
    os.makedirs(os.path.join(crate, "src"))
    with open(os.path.join(crate, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "app_%s"\nversion = "0.1.0"\nedition = "2021"\n\n[dependencies]\n'
                'purgify = "0.1"\n%s = "0.1"\nserde = { version = "1", features = ["derive"] }\n'
                'thiserror = "1"\nclap = { version = "4", features = ["derive"] }\n\n[workspace]\n'
                % (name, derive_crate))
    with open(os.path.join(crate, "src", "main.rs"), "w") as f:
        f.write(APP.format(secrets=secrets_source(path)))
    clean_build.sh(["cargo", "generate-lockfile", "--offline"], crate)
    return crate


def print_units(crate):
    """Each unit's duration from cargo's --timings report, longest first, and the sum per crate."""
    with open(os.path.join(crate, "target", "cargo-timings", "cargo-timing.html")) as f:
        html = f.read()
    units = json.loads(re.search(r"const UNIT_DATA = (\[.*?\]);", html, re.S).group(1))
    per_crate = {}
    for u in units:
        per_crate[u["name"]] = per_crate.get(u["name"], 0.0) + u["duration"]
    for u in sorted(units, key=lambda u: -u["duration"]):
        name = u["name"] + (" " + u["target"].strip() if u["target"].strip() else "")
        print("      %-40s starts %5.2f s, takes %5.2f s" % (name, u["start"], u["duration"]))
    print("      per crate (s): " + ", ".join("%s %.2f" % (k, v) for k, v in
                                             sorted(per_crate.items(), key=lambda kv: -kv[1])))
    print("      sum of all units: %.2f s" % sum(per_crate.values()))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--sets", nargs="+", default=["2,3:2", "4-11:8"], help="CPUS:JOBS, one per CPU set")
    ap.add_argument("--work", help="work directory (default: a temporary one, removed at the end)")
    ap.add_argument("--before", help="a checkout of an earlier version, built in the same rounds (`before`)")
    ap.add_argument("--timings", action="store_true", help="then one build of each with cargo's --timings")
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="purgify-app-build-")
    if os.path.exists(work) and os.listdir(work):
        sys.exit("app_build.py: %s is not empty" % work)
    os.makedirs(work, exist_ok=True)
    for crate in NEEDED:
        if not any(n.rsplit("-", 1)[0] == crate for n in os.listdir(clean_build.DEBIAN_REGISTRY)):
            sys.exit("app_build.py: %s is not in %s (see the packages above)" % (crate, clean_build.DEBIAN_REGISTRY))
    clean_build.make_registry(work, REPO, crates=None)
    apps = {"ours": make_app(work, "ours", "purgify_derive", "purgify_derive::"),
            "syn": make_app(work, "syn", "syn_twin_derive", "syn_twin_derive::")}
    if args.before:
        home = os.path.join(work, "before")
        os.makedirs(home)
        clean_build.make_registry(home, os.path.abspath(args.before), crates=None)
        apps["before"] = make_app(home, "before", "purgify_derive", "purgify_derive::")
    sets = []
    for cpu_set in args.sets:
        cpus, jobs = cpu_set.split(":")
        sets.append(types.SimpleNamespace(cpus=cpus, jobs=int(jobs)))
    walls = {(s.cpus, n): [] for s in sets for n in apps}
    cpu_s = {(s.cpus, n): [] for s in sets for n in apps}
    ratios = {(s.cpus, n): [] for s in sets for n in apps if n != "ours"}
    for _ in range(args.rounds):
        for s in sets:
            order = list(apps)
            random.shuffle(order)
            got = {}
            for name in order:
                got[name], cpu = clean_build.build(s, apps[name], "debug")
                cpu_s[(s.cpus, name)].append(cpu)
            for name, wall in got.items():
                walls[(s.cpus, name)].append(wall)
                if name != "ours":
                    ratios[(s.cpus, name)].append(got["ours"] / wall)
    print("clean debug `cargo build` of an application (serde, thiserror, clap derives; 24 secret types), "
          "%d rounds" % args.rounds)
    for s in sets:
        for name in apps:
            w = walls[(s.cpus, name)]
            print("  CPUs %-6s -j%d %-6s wall s: median %.2f  min %.2f  max %.2f;  cpu s: median %.2f"
                  % (s.cpus, s.jobs, name, statistics.median(w), min(w), max(w),
                     statistics.median(cpu_s[(s.cpus, name)])))
        for name in apps:
            if name != "ours":
                r = ratios[(s.cpus, name)]
                print("  CPUs %-6s -j%d ours/%s paired ratio: median %.3f  min %.3f  max %.3f"
                      % (s.cpus, s.jobs, name, statistics.median(r), min(r), max(r)))
    if args.timings:
        for s in sets:
            for name in apps:
                wall, cpu = clean_build.build(s, apps[name], "debug", timings=True)
                print("  CPUs %s -j%d %s, one build with --timings: %.2f s wall, %.2f s cpu"
                      % (s.cpus, s.jobs, name, wall, cpu))
                print_units(apps[name])
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
