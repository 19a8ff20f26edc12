#!/usr/bin/env python3
"""What each C++ source of the core adds to a combined unit's compile time.

build.rs compiles the core as a few units that each include a share of the
sources; the standard and project headers are parsed once per unit, so what a
source costs there is its own code, not its headers. For each source this
compiles, on one CPU, a unit of every header the core includes (H) and the
same unit followed by the source (H + source); the difference, best of
--runs, is the source's share. Measured in instructions (perf stat), which a
busy machine barely moves, scaled to milliseconds by the CPU time of one
unit of the whole core; or in CPU time with --metric cpu. Prints each
source's figure in milliseconds, largest first, and the header unit's own
time; with --write it puts the figures into src/core_sources.txt, the list
that build.rs balances its units by.

Usage: unit_costs.py [--cpu 2] [--runs 3] [--cxx c++] [--level=-Og] [--std=-std=c++17]
                     [--metric instructions|cpu] [--write]
"""

import argparse
import glob
import os
import re
import resource
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIST = os.path.join(REPO, "src", "core_sources.txt")
SOURCE_LINE = re.compile(r"^(\s*)(\S+\.cpp)(\s+\d+)?\s*$")


def listed_sources():
    """The derive's sources as the list names them, relative to src/ (not
    those of a tools layer, which build.rs leaves out)."""
    sources = []
    tools = False
    with open(LIST) as f:
        for line in f:
            if re.match(r"^(layer|tools)\s", line):
                tools = line.startswith("tools")
            m = SOURCE_LINE.match(line)
            if m and not tools:
                sources.append(m.group(2))
    return sources


def write_costs(costs):
    """Puts each source's figure (ms) into the list, keeping its layout."""
    with open(LIST) as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        m = SOURCE_LINE.match(line)
        if m and m.group(2) in costs:
            lines[i] = "%s%s %d" % (m.group(1), m.group(2), round(costs[m.group(2)] * 1000))
    with open(LIST, "w") as f:
        f.write("\n".join(lines))


def cpu_of(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, cwd=REPO, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def instructions_of(cmd):
    """Instructions the compiler and its children ran, in user space: unlike
    time, nearly the same from run to run on a busy machine."""
    done = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u"] + cmd, cwd=REPO, check=True,
                          stderr=subprocess.PIPE, text=True)
    for line in done.stderr.splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2].startswith("instructions"):
            return float(fields[0])
    sys.exit("unit_costs.py: no instruction count from perf stat:\n" + done.stderr)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cpu", default="2")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cxx", default="c++")
    ap.add_argument("--level", default="-Og")
    ap.add_argument("--std", default="-std=c++17")
    ap.add_argument("--metric", choices=["instructions", "cpu"], default="instructions",
                    help="instructions (perf stat, steady; scaled to ms by the whole core's CPU time) or CPU time")
    ap.add_argument("--write", action="store_true", help="put the figures into src/core_sources.txt")
    args = ap.parse_args()
    sources = [os.path.join(REPO, "src", s) for s in listed_sources()]
    # The derive's headers: not those of the tools layer.
    tools_dir = os.path.join(REPO, "src", "tools") + os.sep
    headers = sorted(h for h in glob.glob(os.path.join(REPO, "src", "**", "*.hpp"), recursive=True) +
                     glob.glob(os.path.join(REPO, "src", "**", "*.h"), recursive=True)
                     if not h.startswith(tools_dir))
    work = tempfile.mkdtemp(prefix="purgify-unit-costs-")
    flags = [args.std, "-fPIC", args.level, "-DPURGIFY_COLD_UNOPTIMIZED", "-Wall", "-Wextra", "-fvisibility=hidden", "-Isrc"]
    # Standard headers that sources include themselves belong to the shared
    # part too: a unit parses each of them once.
    std_headers = set()
    for source in sources:
        with open(source) as f:
            std_headers.update(re.findall(r"^#include <[^>]+>$", f.read(), re.M))
    head = "\n".join(sorted(std_headers)) + "\n" + "".join('#include "%s"\n' % h for h in headers)

    def best(text):
        unit = os.path.join(work, "unit.cpp")
        with open(unit, "w") as f:
            f.write(text)
        cmd = ["taskset", "-c", args.cpu, args.cxx] + flags + ["-c", unit, "-o", os.path.join(work, "unit.o")]
        measure = instructions_of if metric == "instructions" else cpu_of
        return min(measure(cmd) for _ in range(runs))

    # Instructions become seconds at the rate of a unit of the whole core.
    metric, runs = "cpu", args.runs
    whole = head + "".join('#include "%s"\n' % s for s in sources)
    whole_cpu = best(whole)
    scale = 1.0
    if args.metric == "instructions":
        metric, runs = "instructions", 1
        scale = whole_cpu / best(whole)
    base = best(head) * scale
    rows = []
    for source in sources:
        cost = best(head + '#include "%s"\n' % source) * scale - base
        rows.append((max(cost, 0.0), os.path.relpath(source, REPO)))
        print("  %.3f %s" % rows[-1], file=sys.stderr)
    rows.sort(reverse=True)
    print("// the whole core as one unit: %.0f ms" % (whole_cpu * 1000))
    print("// %s %s %s: headers %.0f ms per unit, sources %.0f ms in all" % (
        args.cxx, args.std, args.level, base * 1000, sum(c for c, _ in rows) * 1000))
    for cost, source in rows:
        print("  %s %d" % (os.path.relpath(source, "src"), round(cost * 1000)))
    if args.write:
        write_costs({os.path.relpath(source, "src"): cost for cost, source in rows})


if __name__ == "__main__":
    main()
