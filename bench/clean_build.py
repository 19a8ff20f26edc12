#!/usr/bin/env python3
"""Clean build as a user's CI sees it: ours against the syn-based way.

Two user crates of one type each, deriving both macros: `ours` depends on
purgify_derive and purgify, `syn` on bench/syn_twin (the same two derives on
syn, quote and proc-macro2) and purgify. Every dependency comes from a local
directory registry, as from a registry: this repository's two crates as
`cargo package` makes them, and Debian's syn, quote, proc-macro2 and
unicode-ident (librust-syn-dev etc., in /usr/share/cargo/registry).

Two cases, each round both crates in a random order, for each profile, with
`taskset -c CPUS cargo build -jN --offline` and CARGO_INCREMENTAL=0 (cargo
never builds a registry dependency incrementally):
- `scratch`: from an empty target directory, no syn in the user's tree
  except what the twin brings.
- `syn-built`: both user crates also derive with bench/syn_helper (a small
  derive on syn with `full`, `extra-traits` and `visit`, as most
  applications already have one); after one full build, each round runs
  `cargo clean -p` of the derive under test, the runtime and the user crate
  and times the rebuild, so syn, quote and proc-macro2 stay built and each
  derive pays its own compile alone.
Prints per case and profile the median and minimum wall seconds of each
crate and the median of the per-round ratios ours/syn. With --before, a third
user crate on the derive of another checkout (`git worktree add DIR COMMIT`)
joins every round, and the ratios ours/before are printed too.

With --timings, one more build of each with cargo's --timings report, split by
unit (build script compile and run, the shim, syn, ...).

Usage: clean_build.py [--rounds 7] [--cpus 2,3] [--jobs 2]
                      [--case scratch|syn-built|both] [--before CHECKOUT]
                      [--profile debug|release|both] [--work DIR] [--timings]
"""

import argparse
import json
import os
import random
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tarfile
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEBIAN_REGISTRY = "/usr/share/cargo/registry"
DEBIAN_CRATES = ["syn", "quote", "proc-macro2", "unicode-ident"]
CHECKSUM = '{"package":"","files":{}}'

USER_TYPE = """
#[derive({path}Purgify, {path}PurgifyOnDrop)]
pub struct Credential {{
    pub key: [u8; 32],
    pub password: String,
    #[purgify(skip)]
    pub id: u64,
}}
"""


def sh(cmd, cwd, env=None):
    done = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit("clean_build.py: %s failed:\n%s" % (" ".join(cmd), done.stdout[-4000:]))
    return done.stdout


def make_registry(work, repo, crates=DEBIAN_CRATES):
    """A directory registry with the two crates of REPO packaged, the twins and Debian's CRATES
    (None: every crate in Debian's registry)."""
    registry = os.path.join(work, "registry")
    os.makedirs(registry)
    pkg_target = os.path.join(work, "package-target")
    sh(["cargo", "package", "--offline", "--no-verify", "--allow-dirty", "-p", "purgify_derive", "-p", "purgify",
        "--target-dir", pkg_target], repo)
    pkg_dir = os.path.join(pkg_target, "package")
    for name in os.listdir(pkg_dir):
        if name.endswith(".crate"):
            with tarfile.open(os.path.join(pkg_dir, name)) as tar:
                tar.extractall(registry)
    for twin in ["syn_twin", "syn_helper"]:
        shutil.copytree(os.path.join(REPO, "bench", twin), os.path.join(registry, twin + "_derive-0.1.0"))
    for name in os.listdir(registry):
        with open(os.path.join(registry, name, ".cargo-checksum.json"), "w") as f:
            f.write(CHECKSUM)
    found = set()
    for name in sorted(os.listdir(DEBIAN_REGISTRY)):
        crate = name.rsplit("-", 1)[0]
        if crates is None or crate in crates:
            os.symlink(os.path.join(DEBIAN_REGISTRY, name), os.path.join(registry, name))
            found.add(crate)
    missing = set(crates or DEBIAN_CRATES) - found
    if missing:
        sys.exit("clean_build.py: %s not in %s (apt-get install librust-syn-dev librust-quote-dev "
                 "librust-proc-macro2-dev)" % (", ".join(sorted(missing)), DEBIAN_REGISTRY))
    os.makedirs(os.path.join(work, ".cargo"))
    with open(os.path.join(work, ".cargo", "config.toml"), "w") as f:
        f.write('[source.crates-io]\nreplace-with = "local"\n\n[source.local]\ndirectory = "%s"\n' % registry)


HELPER_TYPE = """
#[derive(syn_helper_derive::TypeCount)]
pub struct Settings {
    pub name: String,
    pub retries: Option<u32>,
}
"""


def make_user(work, name, derive_crate, path, helper):
    """A user crate named NAME on DERIVE_CRATE; with HELPER also on bench/syn_helper."""
    crate = os.path.join(work, name)
    os.makedirs(os.path.join(crate, "src"))
    with open(os.path.join(crate, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "user_%s"\nversion = "0.1.0"\nedition = "2021"\n\n[dependencies]\n'
                'purgify = "0.1"\n%s = "0.1"\n' % (name, derive_crate))
        if helper:
            f.write('syn_helper_derive = "0.1"\n')
        # Its own workspace, wherever --work puts it.
        f.write("\n[workspace]\n")
    with open(os.path.join(crate, "src", "lib.rs"), "w") as f:
        f.write("use purgify::Purgify;\n" + USER_TYPE.format(path=path) + (HELPER_TYPE if helper else ""))
    sh(["cargo", "generate-lockfile", "--offline"], crate)
    return crate


def clean_own(crate, profile, derive_crate):
    """`cargo clean -p` of the derive under test, the runtime and the user crate."""
    cmd = ["cargo", "clean", "--offline", "-p", derive_crate, "-p", "purgify", "-p", "user_" + os.path.basename(crate)]
    if profile == "release":
        cmd.append("--release")
    sh(cmd, crate)


def build(args, crate, profile, timings=False, keep=False):
    """Wall and CPU seconds of one build; from an empty target directory unless KEEP."""
    target = os.path.join(crate, "target")
    if not keep:
        shutil.rmtree(target, ignore_errors=True)
    cmd = ["taskset", "-c", args.cpus, "cargo", "build", "-j", str(args.jobs), "--offline"]
    if profile == "release":
        cmd.append("--release")
    if timings:
        cmd.append("--timings")
    env = dict(os.environ, CARGO_INCREMENTAL="0")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(cmd, cwd=crate, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if done.returncode != 0:
        sys.exit("clean_build.py: %s failed in %s:\n%s" % (" ".join(cmd), crate, done.stderr[-4000:]))
    return wall, cpu


def print_split(crate):
    """Each unit's start and duration from cargo's --timings report."""
    with open(os.path.join(crate, "target", "cargo-timings", "cargo-timing.html")) as f:
        html = f.read()
    units = json.loads(re.search(r"const UNIT_DATA = (\[.*?\]);", html, re.S).group(1))
    for u in units:
        name = u["name"] + (" " + u["target"].strip() if u["target"].strip() else "")
        print("      %-36s starts %5.2f s, takes %5.2f s" % (name, u["start"], u["duration"]))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--cpus", default="2,3")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--case", choices=["scratch", "syn-built", "both"], default="both")
    ap.add_argument("--profile", choices=["debug", "release", "both"], default="both")
    ap.add_argument("--work", help="work directory (default: a temporary one, removed at the end)")
    ap.add_argument("--before", help="a checkout of an earlier version, built in the same rounds (`before`)")
    ap.add_argument("--timings", action="store_true", help="then one more build of each with cargo's --timings, split by unit")
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="purgify-clean-build-")
    if os.path.exists(work) and os.listdir(work):
        sys.exit("clean_build.py: %s is not empty" % work)
    os.makedirs(work, exist_ok=True)
    make_registry(work, REPO)
    derives = {"ours": ("purgify_derive", "purgify_derive::"), "syn": ("syn_twin_derive", "syn_twin_derive::")}
    homes = {"ours": work, "syn": work}
    if args.before:
        # The same derive from another checkout, in a registry of its own
        # (the nearer .cargo/config.toml wins).
        homes["before"] = os.path.join(work, "before")
        os.makedirs(homes["before"])
        make_registry(homes["before"], os.path.abspath(args.before))
        derives["before"] = derives["ours"]
    cases = ["scratch", "syn-built"] if args.case == "both" else [args.case]
    profiles = ["debug", "release"] if args.profile == "both" else [args.profile]
    crates = {}
    for case in cases:
        for name, (derive_crate, path) in derives.items():
            crates[(case, name)] = make_user(os.path.join(homes[name], case), name, derive_crate, path,
                                             case == "syn-built")
    for case in cases:
        if case != "syn-built":
            continue
        for profile in profiles:
            for name in derives:
                build(args, crates[(case, name)], profile)

    def timed(case, name, profile, timings=False):
        crate = crates[(case, name)]
        if case == "syn-built":
            clean_own(crate, profile, derives[name][0])
            return build(args, crate, profile, timings, keep=True)
        return build(args, crate, profile, timings)

    walls = {(c, p, n): [] for c in cases for p in profiles for n in derives}
    cpus = {(c, p, n): [] for c in cases for p in profiles for n in derives}
    ratios = {(c, p): [] for c in cases for p in profiles}
    befores = {(c, p): [] for c in cases for p in profiles}
    for _ in range(args.rounds):
        for case in cases:
            for profile in profiles:
                order = list(derives)
                random.shuffle(order)
                got = {}
                for name in order:
                    got[name], cpu = timed(case, name, profile)
                    cpus[(case, profile, name)].append(cpu)
                for name, wall in got.items():
                    walls[(case, profile, name)].append(wall)
                ratios[(case, profile)].append(got["ours"] / got["syn"])
                if args.before:
                    befores[(case, profile)].append(got["ours"] / got["before"])
    print("clean `cargo build -j%d` of a one-type user crate, CPUs %s, CARGO_INCREMENTAL=0, %d rounds"
          % (args.jobs, args.cpus, args.rounds))
    for case in cases:
        for profile in profiles:
            for name in derives:
                w = walls[(case, profile, name)]
                print("  %-9s %-7s %-6s wall s: median %.2f  min %.2f  max %.2f;  cpu s: median %.2f"
                      % (case, profile, name, statistics.median(w), min(w), max(w),
                         statistics.median(cpus[(case, profile, name)])))
            r = ratios[(case, profile)]
            print("  %-9s %-7s ours/syn paired ratio: median %.3f  min %.3f  max %.3f"
                  % (case, profile, statistics.median(r), min(r), max(r)))
            if args.before:
                r = befores[(case, profile)]
                print("  %-9s %-7s ours/before paired ratio: median %.3f  min %.3f  max %.3f"
                      % (case, profile, statistics.median(r), min(r), max(r)))
    if args.timings:
        for case in cases:
            for profile in profiles:
                for name in derives:
                    wall, _ = timed(case, name, profile, timings=True)
                    print("  %s %s %s, one build with --timings: %.2f s" % (case, profile, name, wall))
                    print_split(crates[(case, name)])
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
