#!/usr/bin/env python3
"""Peak memory and time of purgify-expand on large generated inputs.

    python3 bench/cli_memory.py build/dev/purgify-expand [--scale 1.0] [--before]

Writes each input into a temporary directory, runs the tool on it under
/usr/bin/time -v (output to /dev/null), and prints one line per input: its
size, the tool's exit status, its peak resident memory, that memory per input
byte, and the elapsed time. --scale multiplies every input's size; --before
is for a build older than --max-file-size (it is not passed).
"""
import argparse
import os
import re
import subprocess
import tempfile


def many_types(n):
    # About 85 bytes a type: 600k types make 50 MB.
    return "".join(
        f"#[derive(Purgify, Debug)]\npub struct Secret{i} {{ key: [u8; 32], id: u64 }}\n"
        for i in range(n)
    )


def many_fields(n):
    body = "".join(f"    f{i}: u8,\n" for i in range(n))
    return f"#[derive(PurgifyOnDrop)]\nstruct Wide {{\n{body}}}\n"


def long_expression(n):
    return "#[derive(Purgify)]\nstruct Long {\n    a: [u8; " + "1 + " * (n - 1) + "1],\n}\n"


def dense_where(n):
    # Four bytes a predicate, the densest a where clause gets.
    return "#[derive(Purgify)]\nstruct S<T> where " + "T:A," * n + " { a: T }\n"


def tuple_of_bytes(n):
    return "#[derive(PurgifyOnDrop)]\nstruct S(" + "u8," * n + ");\n"


def long_bounds(n):
    return "#[derive(Purgify)]\nstruct S<T: " + "A+" * n + "A> { a: T }\n"


INPUTS = [
    ("600k types", many_types, 600_000),
    ("one struct of 3M fields", many_fields, 3_000_000),
    ("a 10M-term expression", long_expression, 10_000_000),
    ("a where clause of 5M predicates", dense_where, 5_000_000),
    ("a tuple struct of 6M u8 fields", tuple_of_bytes, 6_000_000),
    ("a bound list of 10M traits", long_bounds, 10_000_000),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--before", action="store_true")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as d:
        for name, make, n in INPUTS:
            path = os.path.join(d, "input.rs")
            with open(path, "w") as f:
                f.write(make(max(1, int(n * args.scale))))
            size = os.path.getsize(path)
            r = subprocess.run(
                ["/usr/bin/time", "-v", args.tool]
                + ([] if args.before else ["--max-file-size=1G"]) + [path],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr)[1]) * 1024
            wall = re.search(r"Elapsed \(wall clock\) time.*: (\S+)", r.stderr)[1]
            print(f"{name}: {size / 1e6:.1f} MB, exit {r.returncode}, peak {rss / 1e6:.0f} MB, "
                  f"{rss / size:.1f} bytes per input byte, {wall} elapsed")


if __name__ == "__main__":
    main()
