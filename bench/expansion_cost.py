#!/usr/bin/env python3
"""What the derives cost the compiler: rebuilds of the crates of gen_crate.py.

Each round rebuilds the user crate alone (its dependencies are built once
before the first round) of the four twins, in a fresh random order: derived,
handwritten, noop (a derive that walks its input and returns nothing) and
replay (one that returns our expansion's text through one `from_str`).
Prints the median and the minimum wall time of each, and each one's ratio to
the hand-written crate: of the medians, of the minima, and the median of the
per-round ratios (the steadiest on a busy machine).

With --instructions every rebuild also runs under `perf stat -e
instructions:u,cycles:u` (Linux perf): the user-space instructions of cargo
and the compiler, which a busy machine does not blur, and their cycles,
which leave out the time spent waiting for a CPU; printed beside the times.

Usage: expansion_cost.py [--rounds 7] [--mode check|build|both] [--cpus 0,1]
                         [--incremental] [--instructions] DIR
DIR is the output directory of gen_crate.py.
"""

import argparse
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time

CRATES = [
    ("derived", "gen_derived"),
    ("handwritten", "gen_handwritten"),
    ("noop", "gen_noop"),
    ("replay", "gen_replay"),
]


def cargo(args, ws, mode, package, prefix):
    counts = None
    if args.instructions:
        counts = tempfile.NamedTemporaryFile(prefix="expansion_cost.", suffix=".perf")
        prefix = prefix + ["perf", "stat", "-x", ",", "-e", "instructions:u,cycles:u", "-o", counts.name, "--"]
    cmd = prefix + ["cargo", mode, "--offline", "--quiet", "--manifest-path", os.path.join(ws, "Cargo.toml"), "-p", package]
    env = dict(os.environ, CARGO_TARGET_DIR=os.path.join(ws, "target"))
    # Without incremental compilation, each rebuild compiles the whole crate
    # as a user's first build or any real edit does; with it, a touched but
    # unchanged hand-written crate is all but free, and the ratio says more
    # about the incremental cache than about the derives.
    env["CARGO_INCREMENTAL"] = "1" if args.incremental else "0"
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit("expansion_cost.py: %s failed:\n%s" % (" ".join(cmd), done.stderr[-4000:]))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    events = {}
    if counts is not None:
        with open(counts.name) as f:
            for line in f:
                fields = line.split(",")
                if len(fields) > 2 and fields[0].isdigit():
                    events[fields[2].split(":")[0]] = int(fields[0])
        counts.close()
    return wall, cpu, events


def touch(path):
    now = time.time()
    os.utime(path, (now, now))


def measure(args, ws, mode, prefix):
    # Dependencies (and a first build of every crate) outside the rounds.
    for _, package in CRATES:
        cargo(args, ws, mode, package, prefix)
    walls = {d: [] for d, _ in CRATES}
    cpus = {d: [] for d, _ in CRATES}
    events = {d: [] for d, _ in CRATES}
    rng = random.Random(args.seed)
    for r in range(args.rounds):
        order = CRATES[:]
        rng.shuffle(order)
        for d, package in order:
            touch(os.path.join(ws, d, "src", "lib.rs"))
            wall, cpu, counted = cargo(args, ws, mode, package, prefix)
            walls[d].append(wall)
            cpus[d].append(cpu)
            events[d].append(counted)
        print("  round %d: %s" % (r + 1, "  ".join("%s %.2fs" % (d, walls[d][-1]) for d, _ in CRATES)), flush=True)
    base_med = statistics.median(walls["handwritten"])
    base_min = min(walls["handwritten"])
    print(
        "cargo %s, %d rounds%s, incremental %s:"
        % (mode, args.rounds, " on CPUs " + args.cpus if args.cpus else "", "on" if args.incremental else "off")
    )
    # Paired: each round's time over the hand-written crate's time in the
    # same round, so that a slow stretch of the machine cancels out.
    print("  %-12s %9s %9s %9s %13s %10s %13s" % ("crate", "median s", "min s", "cpu s", "ratio median", "ratio min", "paired ratio"))
    for d, _ in CRATES:
        med = statistics.median(walls[d])
        paired = statistics.median(w / b for w, b in zip(walls[d], walls["handwritten"]))
        print(
            "  %-12s %9.3f %9.3f %9.3f %13.3f %10.3f %13.3f"
            % (d, med, min(walls[d]), statistics.median(cpus[d]), med / base_med, min(walls[d]) / base_min, paired)
        )
    if args.instructions:
        print("  %-12s %16s %9s %16s %9s %13s" % ("crate", "instructions", "ratio", "cycles", "ratio", "paired ratio"))
        for d, _ in CRATES:
            row = [d]
            for event in ("instructions", "cycles"):
                mine = [e[event] for e in events[d]]
                base = [e[event] for e in events["handwritten"]]
                row += [statistics.median(mine), statistics.median(mine) / statistics.median(base)]
            row.append(statistics.median(m["cycles"] / b["cycles"] for m, b in zip(events[d], events["handwritten"])))
            print("  %-12s %16d %9.3f %16d %9.3f %13.3f" % tuple(row))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dir")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--mode", choices=["check", "build", "both"], default="both")
    ap.add_argument("--cpus", help="restrict to these CPUs with taskset, e.g. 0,1")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--incremental", action="store_true", help="keep incremental compilation on")
    ap.add_argument("--instructions", action="store_true", help="also count instructions with perf stat")
    args = ap.parse_args()
    prefix = ["taskset", "-c", args.cpus] if args.cpus else []
    ws = os.path.abspath(args.dir)
    for mode in ["check", "build"] if args.mode == "both" else [args.mode]:
        measure(args, ws, mode, prefix)


if __name__ == "__main__":
    main()
