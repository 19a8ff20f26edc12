#!/usr/bin/env python3
"""Checks the generated documentation of the given crates: every link of
their pages that stays inside the documentation (relative links, and links
to https://docs.rs/CRATE of these crates) leads to a page that exists and,
with a #fragment, to an element of that id; the items that a feature gates
carry its mark; and no example is marked as not tested (`ignore`).
rustdoc's own checks do not look at fragments of
explicit links, nor at links in docs that a crate re-exports from another.

Usage: doc_links.py DOC_DIR CRATE..."""
import html
import os
import re
import sys
from urllib.parse import unquote

HREF = re.compile(r'\bhref="([^"]*)"')
ID = re.compile(r'\bid="([^"]*)"')
DOCS_RS = re.compile(r"https://docs\.rs/([A-Za-z0-9_-]+)(?:/latest/([A-Za-z0-9_]+)/?(.*))?$")

# Impls that a feature gates, as (page, impl anchor prefix, feature).
GATED = [
    ("trait.Purgify.html", "impl-Purgify-for-Vec", "alloc"),
    ("trait.Purgify.html", "impl-Purgify-for-String", "alloc"),
    ("trait.Purgify.html", "impl-Purgify-for-Box", "alloc"),
    ("trait.Purgify.html", "impl-Purgify-for-CString", "std"),
    ("trait.Purgify.html", "impl-Purgify-for-OsString", "std"),
    ("trait.Purgify.html", "impl-Purgify-for-PathBuf", "std"),
    ("trait.Purgify.html", "impl-Purgify-for-Mutex", "std"),
    ("trait.Purgify.html", "impl-Purgify-for-RwLock", "std"),
    ("trait.Purgify.html", "impl-Purgify-for-__m128", "simd"),
    ("trait.Purgify.html", "impl-Purgify-for-__m256i", "simd"),
    ("trait.PurgifyOnDrop.html", "impl-PurgifyOnDrop-for-Box", "alloc"),
    ("trait.PurgifyOnDrop.html", "impl-PurgifyOnDrop-for-Mutex", "std"),
    ("derive.Purgify.html", None, "derive"),
    ("derive.PurgifyOnDrop.html", None, "derive"),
    ("testing/index.html", None, "testing"),
    ("testing/struct.Scanner.html", None, "testing"),
]


def main(doc_dir, crates):
    ids = {}

    def ids_of(path):
        if path not in ids:
            with open(path, encoding="utf-8") as f:
                ids[path] = set(html.unescape(i) for i in ID.findall(f.read()))
        return ids[path]

    faults = []
    pages = 0
    for crate in crates:
        for root, _, files in os.walk(os.path.join(doc_dir, crate)):
            for name in files:
                if not name.endswith(".html"):
                    continue
                page = os.path.join(root, name)
                pages += 1
                with open(page, encoding="utf-8") as f:
                    text = f.read()
                if "This example is not tested" in text:
                    faults.append(f"{os.path.relpath(page, doc_dir)}: an example marked as not tested")
                for href in HREF.findall(text):
                    href = html.unescape(href)
                    target = resolve(doc_dir, crates, page, href)
                    if target is None:
                        continue
                    path, fragment = target
                    if os.path.isdir(path):
                        path = os.path.join(path, "index.html")
                    shown = os.path.relpath(page, doc_dir)
                    if not os.path.isfile(path):
                        faults.append(f"{shown}: {href}: no page {os.path.relpath(path, doc_dir)}")
                    elif fragment and not is_source(doc_dir, path) and not has_id(ids_of(path), fragment):
                        faults.append(f"{shown}: {href}: no #{fragment} in {os.path.relpath(path, doc_dir)}")
    if "purgify" in crates:
        faults += gated_faults(os.path.join(doc_dir, "purgify"))
    for fault in faults:
        print(f"doc_links.py: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"doc_links.py: {pages} pages of {', '.join(crates)}: every link, feature mark and example holds")
    return 0


def has_id(ids, fragment):
    return fragment in ids or unquote(fragment) in ids


def is_source(doc_dir, path):
    """A page of source code, whose line anchors a script makes."""
    return os.path.relpath(path, doc_dir).startswith("src" + os.sep)


def resolve(doc_dir, crates, page, href):
    """The file and fragment that a link of `page` leads to, or None for a
    link outside these crates' documentation."""
    if href.startswith(("javascript:", "mailto:")) or "${" in href:
        return None  # a script's template, not a link
    m = DOCS_RS.match(href)
    if m:
        crate, inner, rest = m.groups()
        if crate not in crates or (inner is not None and inner != crate):
            return None
        rest, _, fragment = (rest or "").partition("#")
        return os.path.join(doc_dir, crate, rest or "index.html"), fragment
    if re.match(r"^[a-z][a-z0-9+.-]*:", href):
        return None
    rest, _, fragment = href.partition("#")
    rest = rest.partition("?")[0]
    path = os.path.normpath(os.path.join(os.path.dirname(page), unquote(rest))) if rest else page
    return path, fragment


def gated_faults(crate_dir):
    """Each gated item of GATED carries the mark of its feature."""
    faults = []
    for page, anchor, feature in GATED:
        with open(os.path.join(crate_dir, page), encoding="utf-8") as f:
            text = f.read()
        mark = f"Available on <strong>crate feature <code>{feature}</code>"
        if anchor is None:
            if mark not in text:
                faults.append(f"{page}: no mark of the feature {feature}")
            continue
        sections = re.findall(r'<section id="' + re.escape(anchor) + r'[^"]*".*?</section>', text, re.S)
        if not sections:
            faults.append(f"{page}: no {anchor} (the docs are not built with every feature)")
        elif not all(mark in s for s in sections):
            faults.append(f"{page}: {anchor} lacks the mark of the feature {feature}")
    return faults


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
