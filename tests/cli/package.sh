#!/usr/bin/env bash
# Every target of a package: `purgify-expand package` (golden files beside
# this script; PURGIFY_UPDATE_GOLDEN=1 rewrites them) and `cargo purgify
# expand` run by cargo, the target selection options, a misuse in a binary,
# cargo's failures and hostile metadata from a fake $CARGO, and the targets
# found by file names when there is no cargo.
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(cd "$2" && pwd)
cargo_purgify=$build/cargo-purgify
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$(dirname "$0")"
here=$(pwd)
. ./expect.bash
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$exe" package >"$tmp/out" 2>"$tmp/err" || { echo "FAIL purgify-expand package: exit $?"; fail=1; }
if [ "${PURGIFY_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$tmp/out" package.stdout
  cp "$tmp/err" package.stderr
  exit 0
fi
diff -u package.stdout "$tmp/out" || fail=1
diff -u package.stderr "$tmp/err" || fail=1

# The files whose types an expansion shows, in order.
files_of() { sed -n 's#^// .* at \(.*\):[0-9]*:[0-9]*$#\1#p' | uniq | tr '\n' ' '; }

# Cargo runs the subcommand: from the package's directory, the same output
# with paths relative to it.
if command -v cargo >/dev/null; then
  (cd package && PATH=$build:$PATH cargo purgify expand >"$tmp/cargo.out" 2>"$tmp/cargo.err") ||
    { echo "FAIL cargo purgify expand: exit $?"; cat "$tmp/cargo.err"; fail=1; }
  diff -u <(sed 's#package/##' package.stdout) "$tmp/cargo.out" || fail=1
  expect "cargo purgify --version" "cargo-purgify $(sed -n 's/^version = "\(.*\)"$/\1/p' "$root/cli/Cargo.toml")" \
    "$(PATH=$build:$PATH cargo purgify --version)"
fi

lib="src/lib.rs src/keys.rs"
bins="tools/custom.rs src/main.rs src/bin/second.rs src/bin/third/main.rs src/bin/third/helper.rs"
member="member/src/lib.rs"
# ARGS|FILES: cargo purgify expand ARGS, run in the package's directory.
while IFS='|' read -r args files; do
  # shellcheck disable=SC2086
  got=$(cd package && "$cargo_purgify" purgify expand $args 2>/dev/null | files_of)
  expect "expand $args" "$files" "$got"
done <<EOF
--lib|$lib $member 
--bins|$bins 
--bin second --bin=custom|tools/custom.rs src/bin/second.rs 
--example demo --test flow|examples/demo.rs tests/flow.rs 
--examples --tests --benches|examples/demo.rs tests/flow.rs benches/speed.rs 
--lib --bench speed|$lib benches/speed.rs $member 
-p purgify_package_member|$member 
--package=purgify_package_fixture --lib|$lib 
--manifest-path member/Cargo.toml|$member 
--all-targets|$lib $bins examples/demo.rs tests/flow.rs benches/speed.rs $member 
EOF
expect "a member's directory" "lib.rs " "$(cd package/member/src && "$cargo_purgify" expand 2>/dev/null | files_of)"
# (the member first; paths outside the current directory shown whole)
expect "--workspace in a member's directory" "src/lib.rs $here/package/src/lib.rs $here/package/src/keys.rs " \
  "$(cd package/member && "$cargo_purgify" expand --workspace --lib 2>/dev/null | files_of)"

# ARGS|STATUS|FIRST LINE OF STDERR
while IFS='|' read -r args status message; do
  # shellcheck disable=SC2086
  got_status=0
  (cd package && "$cargo_purgify" purgify expand $args) >/dev/null 2>"$tmp/err" || got_status=$?
  expect "status of expand $args" "$status" "$got_status"
  expect "message of expand $args" "$message" "$(head -n 1 "$tmp/err")"
done <<'EOF'
--bin nope|2|cargo-purgify: no bin target named `nope`
--example second|2|cargo-purgify: no example target named `second`
-p nope|2|cargo-purgify: no package `nope` in the workspace
--bin|2|cargo-purgify: --bin needs a value
--frobnicate|2|cargo-purgify: unknown option --frobnicate
--color=sometimes|2|cargo-purgify: --color takes always, auto or never
--manifest-path /nonexistent/Cargo.toml|1|cargo-purgify: `cargo metadata` failed (exit status 101):
EOF
# --color: the same text with colours.
plain=$(cd package && "$cargo_purgify" expand --lib 2>/dev/null)
painted=$(cd package && "$cargo_purgify" expand --color --lib 2>/dev/null)
expect "--color: text" "$plain" "$(sed 's/\x1b\[[0-9;]*m//g' <<<"$painted")"
[ "$plain" != "$painted" ] || { echo "FAIL --color paints nothing"; fail=1; }
expect "--color=never" "$plain" "$(cd package && "$cargo_purgify" expand --color=never --lib 2>/dev/null)"
status=0
"$cargo_purgify" purgify >/dev/null 2>&1 || status=$?
expect "no subcommand" 2 "$status"
grep -q '^usage: cargo purgify expand' <<<"$("$cargo_purgify" expand --help)" ||
  { echo "FAIL cargo purgify expand --help"; fail=1; }

# A copy of the package whose path dependencies still resolve, with a
# misuse in a binary: both ways of reading it fail with status 1.
cp -R package "$tmp/copy"
sed -i "s#\"\\(\\.\\./\\)*\\.\\.\\(/runtime\\)\\{0,1\\}\"#\"$root\\2\"#" "$tmp/copy/Cargo.toml" "$tmp/copy/member/Cargo.toml"
printf 'use purgify_derive::Purgify;\n#[derive(Purgify)]\n#[purgify(bogus)]\nstruct Bad(u8);\nfn main() {}\n' \
  >"$tmp/copy/src/bin/bad.rs"
for run in "$exe $tmp/copy" "$cargo_purgify expand --manifest-path $tmp/copy/Cargo.toml"; do
  status=0
  $run >"$tmp/out" 2>&1 || status=$?
  expect "status of $run with a misuse in src/bin/bad.rs" 1 "$status"
  grep -q "^ *--> .*src/bin/bad.rs:3:" "$tmp/out" || { echo "FAIL $run names no error in bad.rs"; fail=1; }
done

# No cargo: purgify-expand finds the targets by their file names (not the
# one that only Cargo.toml names); cargo purgify says it cannot run cargo.
expect "no cargo: purgify-expand" "$(echo "$lib" "${bins#tools/custom.rs }" examples/demo.rs tests/flow.rs benches/speed.rs | sed 's#[^ ]*#package/&#g') " \
  "$(CARGO=/nonexistent/cargo "$exe" package 2>/dev/null | files_of)"
status=0
(cd package && CARGO=/nonexistent/cargo "$cargo_purgify" expand) >/dev/null 2>"$tmp/err" || status=$?
expect "no cargo: status" 1 "$status"
expect "no cargo: message" "cargo-purgify: cannot run \`/nonexistent/cargo\`: No such file or directory" "$(cat "$tmp/err")"

# A fake cargo that prints the text of $FAKE_METADATA (and exits with
# $FAKE_STATUS): every hostile text ends with status 1 and a message.
cat >"$tmp/fake-cargo" <<'EOF'
#!/bin/sh
cat "$FAKE_METADATA"
echo "fake cargo's complaint" >&2
exit "${FAKE_STATUS:-0}"
EOF
chmod +x "$tmp/fake-cargo"
src=$here/package/src/lib.rs
package() { # TARGETS: one package of the fixture's manifest
  printf '{"packages":[{"name":"p","manifest_path":"%s","targets":[%s]}],"workspace_root":"/nowhere"}' \
    "$here/package/Cargo.toml" "$1"
}
python3 -c 'print("[" * 100000)' >"$tmp/deep"
python3 -c 'print("[" + "0," * 3000000 + "0]")' >"$tmp/wide"
while IFS='|' read -r name text message; do
  if [ "${text:0:1}" = @ ]; then cp "$tmp/${text:1}" "$tmp/metadata"; else printf '%s' "$text" >"$tmp/metadata"; fi
  status=0
  (cd package && FAKE_METADATA=$tmp/metadata CARGO=$tmp/fake-cargo "$cargo_purgify" expand) >/dev/null 2>"$tmp/err" || status=$?
  expect "hostile metadata ($name): status" 1 "$status"
  expect "hostile metadata ($name): message" "cargo-purgify: $message" "$(head -n 1 "$tmp/err")"
done <<EOF
empty||cargo metadata printed no JSON that can be read: the text ends where a value should be at byte 0
not JSON|error: oops|cargo metadata printed no JSON that can be read: not a JSON value at byte 0
truncated|{"packages":[{"name":"p"|cargo metadata printed no JSON that can be read: neither a comma nor the end of an object at byte 24
nested deeply|@deep|cargo metadata printed no JSON that can be read: nested too deeply at byte 256
too many values|@wide|cargo metadata printed no JSON that can be read: too many values at byte 4194303
no packages|{"packages":{}}|cargo metadata printed no list of packages
lone surrogate|{"packages":[],"x":"\\udc00"}|cargo metadata printed no JSON that can be read: a lone surrogate in a \\u escape at byte 26
not UTF-8|{"packages":[],"x":"$(printf '\377')"}|cargo metadata printed no JSON that can be read: a string that is not UTF-8 at byte 20
relative src_path|$(package '{"name":"p","kind":["lib"],"src_path":"src/lib.rs"}')|cargo metadata printed a target of package \`p\` without a name, a kind or an absolute src_path
NUL in src_path|$(package "{\"name\":\"p\",\"kind\":[\"lib\"],\"src_path\":\"$src\\u0000x\"}")|cargo metadata printed a target of package \`p\` without a name, a kind or an absolute src_path
kind not a list|$(package "{\"name\":\"p\",\"kind\":\"lib\",\"src_path\":\"$src\"}")|cargo metadata printed a target of package \`p\` without a name, a kind or an absolute src_path
no such manifest|{"packages":[]}|cargo metadata lists no package with the manifest $here/package/Cargo.toml
EOF
# Its own failure is reported with what it said.
printf '' >"$tmp/metadata"
status=0
(cd package && FAKE_STATUS=101 FAKE_METADATA=$tmp/metadata CARGO=$tmp/fake-cargo "$cargo_purgify" expand) >/dev/null 2>"$tmp/err" || status=$?
expect "failing cargo: status" 1 "$status"
expect "failing cargo: message" "cargo-purgify: \`$tmp/fake-cargo metadata\` failed (exit status 101):
fake cargo's complaint" "$(cat "$tmp/err")"
# A package that the metadata describes well is read from it.
package "{\"name\":\"only\",\"kind\":[\"bin\"],\"src_path\":\"$here/package/tools/custom.rs\",\"edition\":\"2015\"}" >"$tmp/metadata"
expect "fake metadata's target" "tools/custom.rs " \
  "$(cd package && FAKE_METADATA=$tmp/metadata CARGO=$tmp/fake-cargo "$cargo_purgify" expand | files_of)"
# purgify-expand goes on without cargo's list when cargo fails, and says so.
FAKE_STATUS=101 FAKE_METADATA=$tmp/metadata CARGO=$tmp/fake-cargo "$exe" package 2>&1 >/dev/null | head -n 1 >"$tmp/err"
expect "purgify-expand when cargo fails" "note: package/Cargo.toml: the targets are those cargo finds by their file names, since \`$tmp/fake-cargo metadata\` failed (exit status 101):" \
  "$(cat "$tmp/err")"
# ... and with no target found by file names either, walks the directory.
mkdir -p "$tmp/odd/code"
printf '[package]\n' >"$tmp/odd/Cargo.toml"
printf '#[derive(Purgify)]\nstruct Odd;\n' >"$tmp/odd/code/odd.rs"
FAKE_STATUS=101 FAKE_METADATA=$tmp/metadata CARGO=$tmp/fake-cargo "$exe" "$tmp/odd" >"$tmp/out" 2>"$tmp/err"
expect "no targets: note" "note: $tmp/odd/Cargo.toml: every .rs file below it is read, since \`$tmp/fake-cargo metadata\` failed (exit status 101):" \
  "$(head -n 1 "$tmp/err")"
expect "no targets: walked" "$tmp/odd/code/odd.rs " "$(files_of <"$tmp/out")"
exit $fail
