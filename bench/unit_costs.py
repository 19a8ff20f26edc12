#!/usr/bin/env python3
"""What each C++ source of the core adds to a combined unit's compile time.

build.rs compiles the core as a few units that each include a share of the
sources; the standard and project headers are parsed once per unit, so what a
source costs there is its own code, not its headers. For each source this
compiles, on one CPU, a unit of every header the core includes (H) and the
same unit followed by the source (H + source); the difference, best of
--runs, is the source's share. Prints the table that build.rs balances its
units by (milliseconds, largest first) and the header unit's own time.

Usage: unit_costs.py [--cpu 2] [--runs 3] [--cxx c++] [--level=-Og] [--std=-std=c++17]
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
DIRS = ["src/syntax", "src/attrs", "src/expand", "src/entry"]


def cpu_of(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, cwd=REPO, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cpu", default="2")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cxx", default="c++")
    ap.add_argument("--level", default="-Og")
    ap.add_argument("--std", default="-std=c++17")
    args = ap.parse_args()
    sources = sorted(s for d in DIRS for s in glob.glob(os.path.join(REPO, d, "*.cpp")))
    headers = sorted(h for d in DIRS for h in glob.glob(os.path.join(REPO, d, "*.hpp")) + glob.glob(os.path.join(REPO, d, "*.h")))
    work = tempfile.mkdtemp(prefix="purgify-unit-costs-")
    flags = [args.std, "-fPIC", args.level, "-Wall", "-Wextra", "-fvisibility=hidden", "-Isrc"]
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
        return min(cpu_of(cmd) for _ in range(args.runs))

    base = best(head)
    rows = []
    for source in sources:
        cost = best(head + '#include "%s"\n' % source) - base
        rows.append((max(cost, 0.0), os.path.relpath(source, REPO)))
        print("  %.3f %s" % rows[-1], file=sys.stderr)
    rows.sort(reverse=True)
    print("// %s %s %s: headers %.0f ms per unit, sources %.0f ms in all" % (
        args.cxx, args.std, args.level, base * 1000, sum(c for c, _ in rows) * 1000))
    for cost, source in rows:
        print('    ("%s", %d),' % (source, round(cost * 1000)))


if __name__ == "__main__":
    main()
