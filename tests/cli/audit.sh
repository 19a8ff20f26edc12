#!/usr/bin/env bash
# cargo purgify audit on its fixture crate (tests/cli/audit/fixture: one type
# per rule, clean types, silenced ones): the text report against its golden
# file, the same findings in JSON, SARIF (validated against the 2.1.0 schema)
# and cargo's message stream (checked against what cargo check prints), and
# the exit statuses of denied findings, bad input and failed writes.
# PURGIFY_UPDATE_GOLDEN=1 rewrites the golden file from the current output.
set -euo pipefail
build=$(cd "$2" && pwd)
tool=$build/cargo-purgify
here=$(cd "$(dirname "$0")" && pwd)
source "$here/expect.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$here/audit"

"$tool" audit fixture >"$tmp/text" 2>"$tmp/text.err"
if [ "${PURGIFY_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$tmp/text" expected.txt
  exit 0
fi
diff -u expected.txt "$tmp/text" || fail=1
expect "text: standard error" "" "$(cat "$tmp/text.err")"

# The package's targets from cargo metadata: the same report.
"$tool" audit --manifest-path fixture/Cargo.toml >"$tmp/manifest"
diff -u "$tmp/text" "$tmp/manifest" || fail=1

"$tool" audit fixture --format json >"$tmp/json"
"$tool" audit fixture --format sarif >"$tmp/sarif"
"$tool" audit --manifest-path fixture/Cargo.toml --message-format json >"$tmp/stream"

# What cargo check prints here, beside the stream kept in the test data.
streams=(cargo_check_stream.jsonl)
if command -v cargo >/dev/null; then
  mkdir -p "$tmp/real/src/bin"
  printf '[package]\nname = "real"\nversion = "0.1.0"\nedition = "2021"\n' >"$tmp/real/Cargo.toml"
  printf 'fn unused() {}\npub struct S { x: u8 }\n' >"$tmp/real/src/lib.rs"
  printf 'fn main() { let y = 1; }\n' >"$tmp/real/src/bin/tool.rs"
  (cd "$tmp/real" && CARGO_TARGET_DIR="$tmp/real/target" cargo check --offline -q \
    --message-format json >"$tmp/cargo.jsonl" 2>/dev/null) || true
  [ -s "$tmp/cargo.jsonl" ] && streams+=("$tmp/cargo.jsonl")
fi
python3 check_formats.py "$tmp/text" "$tmp/json" "$tmp/sarif" "$tmp/stream" \
  sarif-2.1.0-rtm.5.json "${streams[@]}" || fail=1

status() {  # status COMMAND...: the exit status of the command
  local s=0
  "$@" >"$tmp/out" 2>"$tmp/err" || s=$?
  echo $s
}

# --deny: findings of a denied level fail the run, and nothing else.
mkdir -p "$tmp/notes/src"
printf '[package]\nname = "notes"\nversion = "0.1.0"\n' >"$tmp/notes/Cargo.toml"
printf '#[derive(PurgifyOnDrop)]\nstruct K { #[purgify(skip)] id: u8, k: [u8; 4] }\n' \
  >"$tmp/notes/src/lib.rs"
expect "deny warn, warnings" 4 "$(status "$tool" audit fixture --deny warn)"
expect "deny warn: the report is printed" "$(cat "$tmp/text")" "$(cat "$tmp/out")"
expect "deny warn, notes only" 0 "$(status "$tool" audit "$tmp/notes" --deny warn)"
expect "deny note, notes only" 4 "$(status "$tool" audit "$tmp/notes" --deny=note)"
expect "deny, stream: success false" '{"reason":"build-finished","success":false}' \
  "$(cd "$tmp/notes" && "$tool" audit --deny note --message-format=json | tail -1 || true)"

# The zeroing allocator in one target (a binary) covers the library's fields.
mkdir -p "$tmp/alloc/src"
printf '[package]\nname = "alloc"\nversion = "0.1.0"\n' >"$tmp/alloc/Cargo.toml"
printf '#[derive(PurgifyOnDrop)]\npub struct K { v: Vec<u8> }\n' >"$tmp/alloc/src/lib.rs"
"$tool" audit "$tmp/alloc" --format json >"$tmp/out"
expect "growable without the allocator" 1 \
  "$(python3 -c 'import json,sys; print(len(json.load(sys.stdin)["findings"]))' <"$tmp/out")"
printf '#[global_allocator]\nstatic A: purgify::ZeroingAlloc<System> = purgify::ZeroingAlloc::new(System);\nfn main() {}\n' \
  >"$tmp/alloc/src/main.rs"
"$tool" audit "$tmp/alloc" --format json >"$tmp/out"
expect "growable with the allocator in src/main.rs" 0 \
  "$(python3 -c 'import json,sys; print(len(json.load(sys.stdin)["findings"]))' <"$tmp/out")"

# Bad input ends as it does for expand: named, status 1, the rest still read.
mkdir -p "$tmp/bad/src/gone.rs"
printf '[package]\nname = "bad"\nversion = "0.1.0"\n' >"$tmp/bad/Cargo.toml"
printf 'mod gone;\nmod broken;\n#[derive(Clone, PurgifyOnDrop)] pub struct K(u8);\n' >"$tmp/bad/src/lib.rs"
printf 'struct S { s: "never closed }\n' >"$tmp/bad/src/broken.rs"
expect "unreadable module file, lex error" 1 "$(status "$tool" audit "$tmp/bad")"
grep -q "gone.rs, is a directory, not a regular file; not read" "$tmp/err" ||
  { echo "FAIL no message for the module file"; fail=1; }
grep -q "^error: .*broken.rs:1:" "$tmp/err" || grep -q "src/broken.rs:1:" "$tmp/err" ||
  { echo "FAIL no message for the lex error"; cat "$tmp/err"; fail=1; }
grep -q "^warning\[clone\]" "$tmp/out" || { echo "FAIL the readable type was not audited"; fail=1; }
expect "a file that does not exist" 1 "$(status "$tool" audit "$tmp/none.rs")"
grep -q "cannot read $tmp/none.rs" "$tmp/err" || { echo "FAIL no message: missing file"; fail=1; }

# A failed write of the report: its message, status 3.
if [ -w /dev/full ]; then
  s=0
  "$tool" audit fixture --format sarif >/dev/full 2>"$tmp/err" || s=$?
  expect "write to a full disk" 3 "$s"
  grep -q "standard output" "$tmp/err" || { echo "FAIL no message for the failed write"; fail=1; }
fi

# The command line.
expect "unknown format" 2 "$(status "$tool" audit --format xml fixture)"
expect "unknown message format" 2 "$(status "$tool" audit --message-format yaml fixture)"
expect "deny without a level" 2 "$(status "$tool" audit fixture --deny)"
expect "unknown option" 2 "$(status "$tool" audit --nope)"
expect "target options with paths" 2 "$(status "$tool" audit --lib fixture)"
expect "a target that does not exist" 2 \
  "$(status "$tool" audit --manifest-path fixture/Cargo.toml --bin nope)"
expect "help" 0 "$(status "$tool" purgify audit --help)"
grep -q "no-drop-wipe" "$tmp/out" || { echo "FAIL --help names no rules"; fail=1; }

# Names that JSON must escape and SARIF must encode: a control character and
# a byte that is not UTF-8 in a directory's name.
odd="$tmp/odd"$'\x01\xff'"dir"
mkdir -p "$odd"
printf '#[derive(Purgify, Clone)]\nstruct K(u8);\n' >"$odd/k.rs"
"$tool" audit "$odd/k.rs" --format json >"$tmp/odd.json"
"$tool" audit "$odd/k.rs" --format sarif >"$tmp/odd.sarif"
"$tool" audit "$odd/k.rs" --message-format json >"$tmp/odd.stream"
python3 - "$tmp/odd.json" "$tmp/odd.sarif" "$tmp/odd.stream" sarif-2.1.0-rtm.5.json <<'EOF' || fail=1
import json, sys, jsonschema
js = json.load(open(sys.argv[1], encoding="utf-8"))
assert [f["rule"] for f in js["findings"]] == ["clone", "no-drop-wipe"], js
# The name as the readers give it: raw (its bytes escaped here), or already
# escaped for display.
shown = js["findings"][0]["file"]
assert "odd\u0001\ufffddir" in shown or "odd\\x01\\xffdir" in shown, shown
sarif = json.load(open(sys.argv[2], encoding="utf-8"))
jsonschema.Draft4Validator(json.load(open(sys.argv[4]))).validate(sarif)
uri = sarif["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
assert "odd%01%FFdir/k.rs" in uri or "odd%5Cx01%5Cxffdir/k.rs" in uri, uri
for line in open(sys.argv[3], encoding="utf-8"):
    json.loads(line)
EOF
exit $fail
