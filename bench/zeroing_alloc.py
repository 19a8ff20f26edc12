#!/usr/bin/env python3
"""What ZeroingAlloc adds to a free and to a growing buffer, against System.

    python3 bench/zeroing_alloc.py [--runs 11] [--cpu 6]

Builds runtime/examples/free_cost.rs in release, then for each case runs the
plain and the zeroing allocator alternately (A B A B ..., each run its own
process pinned with taskset), and prints the medians of the nanoseconds per
round that the example reports and the median of the per-pair ratios
zeroing/plain, with their range.
"""
import argparse
import statistics
import subprocess

# (shape, size in bytes, rounds per run): about 0.1 to 0.3 s a run.
CASES = [
    ("free", 16, 2_000_000),
    ("free", 256, 1_000_000),
    ("free", 4096, 200_000),
    ("free", 65536, 20_000),
    ("free", 1 << 20, 1_000),
    ("grow", 4096, 200_000),
    ("grow", 65536, 20_000),
    ("grow", 1 << 20, 1_000),
]

EXE = "target/release/examples/free_cost"


def run(cpu, which, shape, size, rounds):
    out = subprocess.run(
        ["taskset", "-c", str(cpu), EXE, which, shape, str(size), str(rounds)],
        check=True, capture_output=True, text=True).stdout
    return float(out.split(": ")[1].split()[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--cpu", type=int, default=6)
    args = ap.parse_args()
    subprocess.run(["cargo", "build", "--release", "--offline", "-p", "purgify",
                    "--example", "free_cost"], check=True)
    print("| shape | size | plain, ns | zeroing, ns | zeroing/plain (paired, median; range) |")
    print("| --- | ---: | ---: | ---: | ---: |")
    for shape, size, rounds in CASES:
        plain, zeroing = [], []
        for _ in range(args.runs):
            plain.append(run(args.cpu, "plain", shape, size, rounds))
            zeroing.append(run(args.cpu, "zeroing", shape, size, rounds))
        ratios = [z / p for p, z in zip(plain, zeroing)]
        print(f"| `{shape}` | {size} | {statistics.median(plain):.1f} | "
              f"{statistics.median(zeroing):.1f} | {statistics.median(ratios):.2f} "
              f"({min(ratios):.2f}-{max(ratios):.2f}) |")


if __name__ == "__main__":
    main()
