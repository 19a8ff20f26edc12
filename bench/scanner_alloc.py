#!/usr/bin/env python3
"""What the leak check's allocator costs, unarmed and armed, against System.

    python3 bench/scanner_alloc.py [--runs 11] [--cpu 6]

Builds runtime/examples/free_cost.rs in release with the feature `testing`,
then for each case runs `plain` (System), `scanner` (testing::Scanner<System>,
no check armed) and `armed` (the same inside a check) in turn (A B C A B C
..., each run its own process pinned with taskset), and prints the medians
of the nanoseconds per round that the example reports and the medians of the
per-round ratios to `plain`, with their range.
"""
import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zeroing_alloc import run  # noqa: E402  (the same example and output)

# (shape, size in bytes, rounds per run). The armed runs scan each freed
# block, so the large sizes take fewer rounds to stay near 0.1-0.3 s.
CASES = [
    ("free", 16, 1_000_000),
    ("free", 256, 1_000_000),
    ("free", 4096, 200_000),
    ("free", 65536, 20_000),
    ("grow", 4096, 100_000),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--cpu", type=int, default=6)
    args = ap.parse_args()
    subprocess.run(["cargo", "build", "--release", "--offline", "-p", "purgify",
                    "--features", "testing", "--example", "free_cost"], check=True)
    print("| shape | size | `System`, ns | `Scanner`, ns | armed, ns "
          "| `Scanner`/`System` (paired, median; range) | armed/`System` |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
    for shape, size, rounds in CASES:
        times = {"plain": [], "scanner": [], "armed": []}
        for _ in range(args.runs):
            for which in times:
                times[which].append(run(args.cpu, which, shape, size, rounds))

        def ratio(which):
            r = [x / p for p, x in zip(times["plain"], times[which])]
            return f"{statistics.median(r):.2f} ({min(r):.2f}-{max(r):.2f})"

        med = {k: statistics.median(v) for k, v in times.items()}
        print(f"| `{shape}` | {size} | {med['plain']:.1f} | {med['scanner']:.1f} | "
              f"{med['armed']:.1f} | {ratio('scanner')} | {ratio('armed')} |")


if __name__ == "__main__":
    main()
