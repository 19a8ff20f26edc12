#!/usr/bin/env python3
"""Writes a seed of fuzz_c_abi: a type definition encoded as the operations
that the target's `build` reads (see fuzz_c_abi.cpp). `$( ... )` in the text
stands for the invisible group that a macro fragment arrives in, and
`$crate` for the identifier a macro's `$crate` arrives as.

    fuzz/encode_c_abi_seed.py 'struct K<$('a)> { c: &$('a) u8 }' > fuzz/seeds_c_abi/NAME
    fuzz/encode_c_abi_seed.py --on-drop '...'       # the PurgifyOnDrop derive
"""
import re
import sys

# The order of src/syntax/tree/punct_chars.def.
MARKS = "=<>!~+-*/%^&|@.,;:#$?'"
DELIMS = {"(": 0, "{": 1, "[": 2}
CLOSERS = {")": "(", "}": "{", "]": "["}
NSPANS = 64
TOKEN = re.compile(
    r"""\s+|//[^\n]*
    |(?P<lifetime>'[A-Za-z_][A-Za-z0-9_]*(?!'))
    |(?P<literal>b?r\#*"(?:[^"\\]|\\.)*"\#*|[bc]?"(?:[^"\\]|\\.)*"|b?'(?:[^'\\]|\\.)'|[0-9][0-9A-Za-z_.]*)
    |(?P<ident>(?:r\#)?[A-Za-z_][A-Za-z0-9_]*|\$crate)
    |(?P<fragment>\$\()
    |(?P<open>[(\[{])|(?P<close>[)\]}])
    |(?P<mark>[=<>!~+\-*/%^&|@.,;:\#$?])""",
    re.X,
)


def encode(text, derive):
    out = bytearray([2 | derive, NSPANS - 1])
    span = 0
    stack = []

    def next_span():
        nonlocal span
        span = span % (NSPANS - 1) + 1
        return span

    def leaf(op, s):
        data = s.encode()
        assert 1 <= len(data) <= 16, s
        out.extend([op, len(data) - 1, *data, next_span()])

    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if m is None:
            sys.exit("cannot encode at: " + text[pos : pos + 20])
        pos = m.end()
        kind = m.lastgroup
        s = m.group(kind) if kind else None
        if kind == "lifetime":
            out.extend([4 | 8, MARKS.index("'"), next_span()])
            leaf(2, s[1:])
        elif kind == "literal":
            leaf(3, s)
        elif kind == "ident":
            leaf(2, s)
        elif kind in ("fragment", "open"):
            delim = 3 if kind == "fragment" else DELIMS[s]
            stack.append("(" if kind == "fragment" else s)
            out.extend([0, delim, next_span(), next_span(), next_span()])
        elif kind == "close":
            assert stack and stack.pop() == CLOSERS[s], "unbalanced " + s
            out.append(1)
        elif kind == "mark":
            joint = pos < len(text) and text[pos] in MARKS and text[pos] != "'"
            out.extend([4 | (8 if joint else 0), MARKS.index(s), next_span()])
    assert not stack, "unclosed groups"
    return bytes(out)


if __name__ == "__main__":
    args = sys.argv[1:]
    derive = 1 if args and args[0] == "--on-drop" else 0
    sys.stdout.buffer.write(encode(args[-1], derive))
