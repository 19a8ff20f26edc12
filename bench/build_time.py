#!/usr/bin/env python3
"""Clean-build time of the derive crate, and where it goes.

For each profile (debug, release): RUNS clean builds of purgify_derive alone,
`cargo build -j2` from an empty target directory on two CPUs (taskset), with
wall and CPU seconds; then one more with `--timings` and every C++ compile
timed through a wrapper, to split the build into the build script's
compile, its run (the C++ core), and the Rust shim; with --files, each C++
source again on its own with the same command, one at a time on one CPU.

Usage: build_time.py [--runs 3] [--cpus 0,1] [--profile debug|release|both]
                     [--cxx c++] [--cxxflags "..."] [--files] [--crate DIR]
"""

import argparse
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WRAPPER = os.path.join(REPO, "bench", "cxx_timer.sh")


def run_build(args, profile, target, extra_env=None, timings=False):
    shutil.rmtree(target, ignore_errors=True)
    cmd = ["taskset", "-c", args.cpus, "cargo", "build", "-j", str(args.jobs), "--offline", "-p", "purgify_derive"]
    if profile == "release":
        cmd.append("--release")
    if timings:
        cmd.append("--timings")
    env = dict(os.environ, CARGO_TARGET_DIR=target)
    if args.cxx:
        env["CXX"] = args.cxx
    if args.cxxflags is not None:
        env["CXXFLAGS"] = args.cxxflags
    env.update(extra_env or {})
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(cmd, cwd=args.crate, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit("build_time.py: %s failed:\n%s" % (" ".join(cmd), done.stderr[-4000:]))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def unit_times(target):
    """(unit name, start, duration) from cargo's --timings report."""
    with open(os.path.join(target, "cargo-timings", "cargo-timing.html")) as f:
        html = f.read()
    m = re.search(r"const UNIT_DATA = (\[.*?\]);", html, re.S)
    units = json.loads(m.group(1))
    names = {"build-script": "build script: compile", "build-script (run)": "build script: run (C++ core)", "": "Rust shim (lib)"}
    return [(names.get(u["target"].strip(), u["target"].strip()), u["start"], u["duration"]) for u in units if u["name"] == "purgify_derive"]


def read_cxx_log(path):
    """Lines of cxx_timer.sh: wall user sys cwd<TAB>args."""
    out = []
    with open(path) as f:
        for line in f:
            head, _, argv = line.rstrip("\n").partition("\t")
            wall, user, sys_, cwd = head.split(" ", 3)
            out.append((float(wall), float(user) + float(sys_), cwd, argv.split("\x1f")))
    return out


def source_of(argv):
    return next((a for a in argv if a.endswith(".cpp")), "?")


def rerun_alone(args, cwd, argv):
    """CPU seconds of one compile command on one CPU, the best of a few."""
    cpu0 = args.cpus.split(",")[0]
    best = None
    for _ in range(args.file_runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(["taskset", "-c", cpu0] + argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best = cpu if best is None else min(best, cpu)
    return best


def measure(args, profile, work):
    target = os.path.join(work, "target-" + profile)
    walls, cpus = [], []
    for _ in range(args.runs):
        wall, cpu = run_build(args, profile, target)
        walls.append(wall)
        cpus.append(cpu)
    print("%s: clean `cargo build -j%d` of purgify_derive on CPUs %s, %d runs" % (profile, args.jobs, args.cpus, args.runs))
    print("  wall s: median %.2f  min %.2f   CPU s: median %.2f" % (statistics.median(walls), min(walls), statistics.median(cpus)))

    log = os.path.join(work, "cxx-%s.log" % profile)
    if os.path.exists(log):
        os.remove(log)
    env = {"CXX": WRAPPER, "PURGIFY_CXX_LOG": log, "PURGIFY_REAL_CXX": args.cxx or "c++"}
    wall, cpu = run_build(args, profile, target, extra_env=env, timings=True)
    print("  split (one more build, with --timings and timed compiles: wall %.2f s, CPU %.2f s):" % (wall, cpu))
    for name, start, dur in unit_times(target):
        print("    %-30s starts %5.2f s, takes %5.2f s" % (name, start, dur))
    compiles = read_cxx_log(log)
    total = sum(c for _, c, _, _ in compiles)
    print("    C++: %d compiles, CPU %.2f s in all" % (len(compiles), total))
    if not args.files:
        return
    # The build compiles a few units that each include several sources; time
    # every source on its own with the very same command, to see which ones
    # are slow to compile.
    print("  each C++ source compiled alone with the build's command, on one CPU (best of %d), CPU s:" % args.file_runs)
    rows = []
    for _, _, cwd, argv in compiles:
        unit = source_of(argv)
        for source in included_sources(unit):
            one = [source if a == unit else a for a in argv]
            one = [os.path.join(work, "one.o") if prev == "-o" else a for prev, a in zip([""] + one, one)]
            rows.append((rerun_alone(args, cwd, one), os.path.relpath(source, args.crate)))
    rows.sort(reverse=True)
    for cpu, src in rows:
        print("    %6.3f  %s" % (cpu, src))
    flags = " ".join(a for a in compiles[0][3][1:] if a.startswith("-") and a not in ("-c", "-o"))
    print("    %6.3f  total, %d sources; flags: %s" % (sum(c for c, _ in rows), len(rows), flags))


def included_sources(unit):
    """The sources that a combined unit includes, or the unit itself."""
    with open(unit) as f:
        found = re.findall(r'^#include "(.+\.cpp)"$', f.read(), re.M)
    return found or [unit]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cpus", default="0,1")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--profile", choices=["debug", "release", "both"], default="both")
    ap.add_argument("--cxx", help="C++ compiler for build.rs (default: what build.rs picks, c++)")
    ap.add_argument("--cxxflags", help="CXXFLAGS for build.rs (added after its own flags)")
    ap.add_argument("--files", action="store_true", help="also time each C++ compile alone")
    ap.add_argument("--file-runs", type=int, default=3)
    ap.add_argument("--crate", default=REPO, help="the derive crate to build (default: this repository)")
    ap.add_argument("--work", help="directory for target dirs and logs (default: a temporary one)")
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="purgify-build-time-")
    os.makedirs(work, exist_ok=True)
    for profile in ["debug", "release"] if args.profile == "both" else [args.profile]:
        measure(args, profile, work)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
