#!/usr/bin/env python3
"""The audit's reports of one run in every format hold the same findings.

usage: check_formats.py TEXT JSON SARIF STREAM SARIF_SCHEMA CARGO_STREAM...

TEXT, JSON, SARIF and STREAM are what `cargo purgify audit` printed with the
default format, --format json, --format sarif and --message-format json.
The SARIF must validate against the 2.1.0 schema; every line of the stream
must parse and have the fields and types of the CARGO_STREAMs' records
(streams that `cargo check --message-format json` printed), and its spans
must point at the bytes the text shows.
"""

import json
import os
import re
import sys
import urllib.parse

import jsonschema

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def from_text(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    head = re.compile(r"^(warning|note)\[([a-z-]+)\]: (.*)$")
    where = re.compile(r"^ *--> (.*):(\d+):(\d+)$")
    out = []
    for i, line in enumerate(lines):
        m = head.match(line)
        if m:
            w = where.match(lines[i + 1])
            check(w is not None, "no position after " + line)
            level = "warn" if m.group(1) == "warning" else "note"
            out.append((m.group(2), level, w.group(1), int(w.group(2)), int(w.group(3)), m.group(3)))
    return out


def from_json(path):
    doc = json.load(open(path, encoding="utf-8"))
    check(doc["version"] == 1, "json: version is not 1")
    found = [(f["rule"], f["level"], f["file"], f["line"], f["column"], f["message"])
             for f in doc["findings"]]
    for f in doc["findings"]:
        check(set(f) == {"rule", "level", "message", "why", "fix", "type", "file", "line",
                         "column", "end_line", "end_column", "target"}, "json: fields of " + str(f))
    return found, doc


def from_sarif(path, schema_path):
    doc = json.load(open(path, encoding="utf-8"))
    schema = json.load(open(schema_path, encoding="utf-8"))
    errors = sorted(jsonschema.Draft4Validator(schema).iter_errors(doc), key=str)
    for e in errors[:5]:
        failures.append("sarif: not valid SARIF 2.1.0: %s at %s" % (e.message, list(e.path)))
    run = doc["runs"][0]
    rules = [r["id"] for r in run["tool"]["driver"]["rules"]]
    found, silenced = [], 0
    for r in run["results"]:
        check(rules[r["ruleIndex"]] == r["ruleId"], "sarif: ruleIndex of " + r["ruleId"])
        if r.get("suppressions"):
            silenced += 1
            continue
        loc = r["locations"][0]["physicalLocation"]
        file = urllib.parse.unquote(loc["artifactLocation"]["uri"])
        level = "warn" if r["level"] == "warning" else "note"
        found.append((r["ruleId"], level, file, loc["region"]["startLine"],
                      loc["region"]["startColumn"], r["message"]["text"]))
    return found, silenced


def shapes(records, path="", out=None):
    """Per path in the records (`message.spans[].text[]`): the JSON types
    seen there and, for objects, the keys every one of them has and the keys
    any has."""
    if out is None:
        out = {}
    for value in records:
        entry = out.setdefault(path, {"types": set(), "all": None, "any": set()})
        entry["types"].add(type(value).__name__)
        if isinstance(value, dict):
            keys = set(value)
            entry["all"] = keys if entry["all"] is None else entry["all"] & keys
            entry["any"] |= keys
            for k, v in value.items():
                shapes([v], path + "." + k, out)
        elif isinstance(value, list):
            shapes(value, path + "[]", out)
    return out


def compare_shape(ours, real, path=""):
    """Our record against the real records' shapes: every value of a type
    cargo prints there, every object with the keys cargo always prints."""
    entry = real.get(path)
    if entry is None:
        failures.append("stream: cargo prints nothing at " + path)
        return
    kind = type(ours).__name__
    check(kind in entry["types"], "stream: %s is %s, cargo prints %s" % (path, kind, entry["types"]))
    if isinstance(ours, dict):
        check(entry["all"] is None or entry["all"] <= set(ours),
              "stream: %s lacks %s" % (path, (entry["all"] or set()) - set(ours)))
        check(set(ours) <= entry["any"], "stream: %s has keys cargo never prints: %s" %
              (path, set(ours) - entry["any"]))
        for k, v in ours.items():
            if path + "." + k in real:
                compare_shape(v, real, path + "." + k)
            else:
                failures.append("stream: cargo prints nothing at " + path + "." + k)
    elif isinstance(ours, list):
        for v in ours:
            compare_shape(v, real, path + "[]")


def from_stream(path, cargo_streams):
    real = {}
    for p in cargo_streams:
        for line in open(p, encoding="utf-8"):
            record = json.loads(line)
            real.setdefault(record["reason"], []).append(record)
    real_shapes = {reason: shapes(records) for reason, records in real.items()}
    lines = open(path, encoding="utf-8").read().splitlines()
    found = []
    for n, line in enumerate(lines):
        record = json.loads(line)
        reason = record.get("reason")
        check(reason in real_shapes, "stream: line %d has reason %r" % (n + 1, reason))
        if reason not in real_shapes:
            continue
        compare_shape(record, real_shapes[reason])
        check((reason == "build-finished") == (n == len(lines) - 1),
              "stream: build-finished is not the last line alone")
        if reason != "compiler-message":
            continue
        try:
            found.append(finding_of(record))
        except (KeyError, IndexError, TypeError, ValueError) as e:
            failures.append("stream: line %d: %r" % (n + 1, e))
    return found


def finding_of(record):
    """The finding of a compiler-message record, its span checked against
    the file's bytes."""
    m = record["message"]
    span = m["spans"][0]
    file = os.path.relpath(span["file_name"])
    level = "warn" if m["level"] == "warning" else "note"
    finding = (m["code"]["code"].split("::")[1], level, file, span["line_start"],
               span["column_start"], m["message"])
    text = span["text"][0]
    shown = text["text"][text["highlight_start"] - 1:text["highlight_end"] - 1]
    data = open(span["file_name"], "rb").read()[span["byte_start"]:span["byte_end"]]
    check(data.decode("utf-8") == shown, "stream: bytes %r, text shows %r" % (data, shown))
    check(text["highlight_start"] == span["column_start"], "stream: highlight_start")
    return finding


def main():
    text, js, sarif, stream, schema = sys.argv[1:6]
    cargo_streams = sys.argv[6:]
    from_txt = from_text(text)
    from_js, doc = from_json(js)
    from_sa, silenced = from_sarif(sarif, schema)
    from_st = from_stream(stream, cargo_streams)
    check(len(from_txt) > 0, "text: no findings")
    check(from_js == from_txt, "json and text differ:\n%s\n%s" % (from_js, from_txt))
    check(from_sa == from_txt, "sarif and text differ:\n%s\n%s" % (from_sa, from_txt))
    check(from_st == from_txt, "stream and text differ:\n%s\n%s" % (from_st, from_txt))
    check(silenced == doc["silenced"]["total"], "sarif's suppressions are not json's silenced")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
