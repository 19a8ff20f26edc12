#!/usr/bin/env bash
# purgify-expand on inputs made to break it, each generated here: deep
# nesting, devices, FIFOs, sockets and directories where a file is expected,
# files over the size limit, directories that cannot be listed, module
# cycles, derives it cannot see, and large inputs whose peak memory must stay
# within a bound per input byte; module files that cannot be read, names
# with control characters, a deep chain of module files, and standard
# output on a full device or closed. Each row: the message expected on standard
# error and the exit status, within a time limit (nothing may block).
# Sizes are smaller under the sanitizers (a binary built with them, or
# ASAN_OPTIONS set), still deep enough that a recursion per level would
# exhaust the stack.
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'chmod -R u+rwx "$dir"; rm -rf "$dir"' EXIT
source "$(dirname "$0")/expect.bash"
cd "$dir"

sanitized=${ASAN_OPTIONS:+1}
if grep -q -a -m1 __asan_init "$exe"; then sanitized=1; fi
deep=$([ -n "$sanitized" ] && echo 100000 || echo 1000000)

# run NAME WANT_STATUS WANT_STDERR_LINE ARGS...: the status of one run, and
# a line of its standard error that must be there (none at all for "").
run() {
  local name=$1 want_status=$2 want_err=$3
  shift 3
  local status=0
  timeout 60 "$exe" "$@" >"$dir/out" 2>"$dir/err" || status=$?
  expect "$name: status" "$want_status" "$status"
  if [ -z "$want_err" ]; then
    expect "$name: standard error" "" "$(cat "$dir/err")"
  elif ! grep -qxF -- "$want_err" "$dir/err"; then
    printf 'FAIL %s: no line\n%s\n--- in\n%s\n' "$name" "$want_err" "$(cat "$dir/err")"
    fail=1
  fi
}

repeat() { python3 -c "import sys; sys.stdout.write(sys.argv[1] * int(sys.argv[2]))" "$@"; }

# --- Nesting: every kind the scanner walks into, far deeper than a stack of
# calls would survive.
{ repeat '(' "$deep"; repeat ')' "$deep"; } >parens.rs
{ repeat 'fn f() {' "$deep"; repeat '}' "$deep"; } >fns.rs
{ repeat 'mod m {' "$deep"; printf '#[derive(Purgify)] struct S;'; repeat '}' "$deep"; } >mods.rs
{ printf 'macro_rules! m { () => {'; repeat '{' "$deep"; printf '#[derive(Purgify)] struct S;';
  repeat '}' "$deep"; printf '}}\n'; } >macro.rs
{ printf '#[derive(Purgify)] struct S { a: '; repeat '[' "$deep"; printf 'u8'; repeat ']' "$deep";
  printf ' }\n'; } >deep_type.rs
run "nested (" 0 "note: parens.rs: no type derives Purgify or PurgifyOnDrop" parens.rs
run "nested fn" 0 "note: fns.rs: no type derives Purgify or PurgifyOnDrop" fns.rs
run "nested mod" 0 "" mods.rs
expect "nested mod: header" "$deep" "$(head -n 1 out | grep -o 'm::' | wc -l)"
run "nested macro_rules" 0 "note: macro.rs:1:14: the types that macro_rules! m defines derive Purgify or PurgifyOnDrop; they exist only where the macro is called and are not shown" macro.rs
run "nested type" 1 "" deep_type.rs
expect "nested type: error" "error: nesting too deep
 --> deep_type.rs:1:290" "$(sed -n 2,3p out)"
# The scanner's one set of pending attributes: those left at a group's end
# belong to no item after the group.
printf 'fn f() { #[derive(Purgify)] }\nstruct X;\nmod m { { #[derive(Purgify)] } struct Y; }\n' >stale.rs
run "attributes at a group's end" 0 "note: stale.rs: no type derives Purgify or PurgifyOnDrop" stale.rs
# The printer: a deep expansion (the where clause holds the bound as given).
{ printf '#[derive(Purgify)] #[purgify(bound = "T: From<'; repeat '(' 200; printf T; repeat ',)' 200
  printf '>")] struct S<T> { a: T }\n'; } >deep_output.rs
run "deep expansion" 0 "" deep_output.rs
expect "deep expansion: printed" "    T: From<$(repeat '(' 200)T$(repeat ',)' 200)>" "$(sed -n 4p out)"

# --- What is not a regular file: named by an argument, by #[path], by a
# plain `mod NAME;`, or met in a walk. None is opened for long, none blocks.
mkdir -p krate/src krate/src/sub walk
printf '[package]\nname = "k"\nversion = "0.0.0"\n' >krate/Cargo.toml
mkfifo krate/src/fifo.rs krate/src/plain.rs walk/pipe.rs
python3 -c "import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" krate/src/sock.rs
cat >krate/src/lib.rs <<'RS'
#[path = "/dev/zero"]
mod zero;
#[path = "/dev/urandom"]
mod random;
#[path = "fifo.rs"]
mod fifo;
mod plain;
#[path = "sock.rs"]
mod sock;
#[path = "sub"]
mod sub;
#[derive(Purgify)]
struct Kept;
RS
run "devices and FIFOs in a crate" 1 "warning: krate/src/lib.rs:11:5: the file of module crate::sub, krate/src/sub, is a directory, not a regular file; not read" krate
expect "devices and FIFOs in a crate: every one named" "warning: krate/src/lib.rs:2:5: the file of module crate::zero, /dev/zero, is a character device, not a regular file; not read
warning: krate/src/lib.rs:4:5: the file of module crate::random, /dev/urandom, is a character device, not a regular file; not read
warning: krate/src/lib.rs:6:5: the file of module crate::fifo, krate/src/fifo.rs, is a FIFO, not a regular file; not read
warning: krate/src/lib.rs:7:5: the file of module crate::plain, krate/src/plain.rs, is a FIFO, not a regular file; not read
warning: krate/src/lib.rs:9:5: the file of module crate::sock, krate/src/sock.rs, is a socket, not a regular file; not read" \
  "$(head -n 5 err)"
expect "devices and FIFOs in a crate: the rest expanded" "// Purgify for crate::Kept at krate/src/lib.rs:13:8" "$(head -n 1 out)"
run "/dev/zero given" 1 "purgify-expand: cannot read /dev/zero: a character device, not a regular file" /dev/zero
run "FIFO given" 1 "purgify-expand: cannot read krate/src/fifo.rs: a FIFO, not a regular file" krate/src/fifo.rs
run "FIFO given to --records" 1 "purgify-expand: cannot read krate/src/fifo.rs: a FIFO, not a regular file" --records --check krate/src/fifo.rs
printf '#[derive(Purgify)] struct W;\n' >walk/z.rs
run "FIFO in a walk" 1 "purgify-expand: not read: walk/pipe.rs is a FIFO, not a regular file" walk
expect "FIFO in a walk: the rest expanded" "// Purgify for W at walk/z.rs:1:27" "$(head -n 1 out)"

# --- The size limit: files and standard input, both modes.
repeat '#[derive(Purgify)] struct S;' 100 >big.rs
run "over the limit" 1 "purgify-expand: cannot read big.rs: larger than 2 KiB (--max-file-size sets the limit)" --max-file-size=2K big.rs
run "within the limit" 0 "" --max-file-size 3000 big.rs
status=0
head -c 5000 /dev/zero | timeout 60 "$exe" --max-file-size=4K - 2>err >/dev/null || status=$?
expect "stdin over the limit" "1: purgify-expand: cannot read <stdin>: larger than 4 KiB (--max-file-size sets the limit)" "$status: $(cat err)"
status=0
timeout 60 "$exe" --records --check - </dev/zero 2>err >/dev/null || status=$?
expect "endless stdin, --records" "1: purgify-expand: cannot read -: larger than 12 MiB (--max-file-size sets the limit)" "$status: $(cat err)"
for bad in 12X K 99999999999999999999 ''; do
  run "--max-file-size=$bad" 2 "purgify-expand: --max-file-size takes a number of bytes, with K, M or G" "--max-file-size=$bad" big.rs
done

# --- A walk goes on past what it cannot read and names exactly that: a
# directory entry whose path is longer than the system takes, and (as a user
# other than root, who may list anything) a directory without permissions.
mkdir -p tree/a tree/z tree/m
printf '#[derive(Purgify)] struct A;\n' >tree/a/a.rs
printf '#[derive(Purgify)] struct Z;\n' >tree/z/z.rs
name=$(repeat d 200)
too_long=tree/m
while [ ${#too_long} -lt 4096 ]; do too_long=$too_long/$name; done
( cd tree/m && for _ in $(seq 25); do mkdir "$name" && cd "$name"; done )
run "path too long in a walk" 1 "purgify-expand: cannot read $too_long: File name too long" tree
expect "path too long in a walk: the rest" "// Purgify for A at tree/a/a.rs:1:27
// Purgify for Z at tree/z/z.rs:1:27" "$(grep '^// ' out)"
mkdir -p perm/closed perm/open
printf '#[derive(Purgify)] struct P;\n' >perm/open/p.rs
printf '#[derive(Purgify)] struct Q;\n' >perm/open/closed.rs
chmod 000 perm/closed perm/open/closed.rs
as_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$dir"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if [ "$(id -u)" != 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  status=0
  "${as_user[@]}" timeout 60 "$exe" perm >out 2>err || status=$?
  expect "closed directory and file" "1: purgify-expand: cannot list perm/closed: Permission denied
purgify-expand: cannot read perm/open/closed.rs: Permission denied" "$status: $(cat err)"
  expect "closed directory: the rest" "// Purgify for P at perm/open/p.rs:1:27" "$(head -n 1 out)"
fi

# --- Module cycles: #[path] back to the file itself and to a parent.
mkdir -p cyc/src
printf '[package]\nname = "c"\nversion = "0.0.0"\n' >cyc/Cargo.toml
printf 'mod a;\n#[path = "lib.rs"]\nmod again;\n' >cyc/src/lib.rs
printf '#[path = "lib.rs"]\nmod up;\n#[derive(Purgify)] struct InA;\n' >cyc/src/a.rs
run "module cycle" 0 "warning: cyc/src/lib.rs:3:5: module crate::again is cyc/src/lib.rs, which is already being read as module crate (a cycle); not read again" cyc
expect "module cycle: through a child" "warning: cyc/src/a.rs:2:5: module crate::a::up is cyc/src/lib.rs, which is already being read as module crate (a cycle); not read again" "$(grep -m1 'a.rs:' err)"
expect "module cycle: the rest" "// Purgify for crate::a::InA at cyc/src/a.rs:3:27" "$(head -n 1 out)"

# --- Module files that exist but cannot be read are named with the system's
# reason (not "no file for module"), status 1: a symbolic link loop, a path
# longer than the system takes (both fail for root too) and, as a user other
# than root, a directory without permissions. A #[path] with a NUL byte
# names no file: refused, not read as the part before the NUL.
mkdir -p unread/src/locked
printf '[package]\nname = "u"\nversion = "0.0.0"\n' >unread/Cargo.toml
long=$(repeat l 200)
{ printf 'mod looped;\n#[path = "a\\0b.rs"]\nmod nul;\n'
  for _ in $(seq 21); do printf 'mod %s {\n' "$long"; done
  printf 'mod deep;\n'; repeat '}' 21
  printf '\n#[derive(Purgify)] struct Kept;\n'; } >unread/src/lib.rs
ln -s looped.rs unread/src/looped.rs
deep_path=unread/src; for _ in $(seq 21); do deep_path=$deep_path/$long; done
run "module files that cannot be read" 1 "purgify-expand: cannot read unread/src/looped.rs: Too many levels of symbolic links" unread
expect "module files that cannot be read: every one named" "purgify-expand: cannot read unread/src/looped.rs: Too many levels of symbolic links
warning: unread/src/lib.rs:3:5: the path of module crate::nul, \"a\\0b.rs\", holds a NUL byte, which names no file; not read
purgify-expand: cannot read $deep_path/deep.rs: File name too long" "$(cat err)"
expect "module files that cannot be read: the rest" "// Purgify for crate::Kept at unread/src/lib.rs:27:27" "$(head -n 1 out)"
# The compiler takes a loop for no file: a mod.rs beside it is read.
mkdir unread/src/beside
ln -s beside.rs unread/src/beside.rs
printf '#[derive(Purgify)] struct Beside;\n' >unread/src/beside/mod.rs
printf 'mod beside;\n' >unread/src/lib.rs
run "a loop beside a mod.rs" 0 "note: unread/src/lib.rs: no type derives Purgify or PurgifyOnDrop" unread
expect "a loop beside a mod.rs: read" "// Purgify for crate::beside::Beside at unread/src/beside/mod.rs:1:27" "$(head -n 1 out)"
printf 'mod locked;\n#[derive(Purgify)] struct Kept;\n' >unread/src/lib.rs
printf '#[derive(Purgify)] struct Locked;\n' >unread/src/locked/mod.rs
chmod 000 unread/src/locked
if [ "$(id -u)" != 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  status=0
  "${as_user[@]}" timeout 60 "$exe" unread >out 2>err || status=$?
  expect "module in a closed directory" "1: purgify-expand: cannot read unread/src/locked/mod.rs: Permission denied" "$status: $(cat err)"
else
  echo "note: module in a closed directory: not run (root, and no setpriv to run as another user)"
fi
chmod 755 unread/src/locked

# --- Names with control characters, bytes that are not UTF-8 and Unicode's
# bidirectional controls are escaped in headers and messages: the output
# stays valid Rust and nothing reaches a terminal as a command.
mkdir names
esc=$(printf '\033')
printf '#[derive(Purgify)] struct N;\n' >"names/a
b.rs"
printf '#[derive(Purgify)] struct E { a: u8 }\n' >"names/${esc}[31m$(printf '\xff\xe2\x80\xae\xc2\x9b').rs"
printf 'struct Plain;\n' >"names/$(printf '\t')tab.rs"
mkfifo "names/$(printf '\a')bell.rs"
run "names escaped" 1 "purgify-expand: not read: names/\\x07bell.rs is a FIFO, not a regular file" names
expect "names escaped: headers" '// Purgify for E at names/\x1b[31m\xff\u{202e}\u{9b}.rs:1:27
// Purgify for N at names/a\nb.rs:1:27' "$(grep '^// ' out)"
expect "names escaped: note" 'note: names/\ttab.rs: no type derives Purgify or PurgifyOnDrop' "$(grep '^note' err)"
expect "names escaped: no control byte out" "" "$(cat out err | LC_ALL=C tr -d '\n -~' | od -An -c)"
if command -v rustfmt >/dev/null; then
  cp out names_out.rs
  rustfmt --edition 2021 --emit stdout names_out.rs >/dev/null 2>err ||
    { echo "FAIL names escaped: the output is not Rust"; cat err; fail=1; }
else
  echo "note: names escaped: the output not parsed (no rustfmt)"
fi

# --- A chain of #[path] module files as deep as the input makes it: the
# headers name long module paths shortened, so the output stays linear in
# the input (it repeated the whole path in every header).
chain=$([ -n "$sanitized" ] && echo 5000 || echo 20000)
mkdir -p chain/src
printf '[package]\nname = "c"\nversion = "0.0.0"\n' >chain/Cargo.toml
python3 - "$chain" <<'PY'
import sys
n = int(sys.argv[1])
open("chain/src/lib.rs", "w").write('#[path = "f1.rs"]\nmod m;\n')
for i in range(1, n + 1):
    link = f'#[path = "f{i + 1}.rs"]\nmod m;\n' if i < n else ""
    open(f"chain/src/f{i}.rs", "w").write(link + "#[derive(Purgify)] struct S;\n")
PY
run "chain of module files" 0 "note: chain/src/lib.rs: no type derives Purgify or PurgifyOnDrop" chain
expect "chain of module files: the deepest header" "// Purgify for crate::...$(repeat '::m' 85)::S at chain/src/f$chain.rs:1:27" "$(grep '^// ' out | tail -n 1)"
in_bytes=$(cat chain/src/* | wc -c)
[ "$(wc -c <out)" -le $((in_bytes * 10)) ] || { echo "FAIL chain of module files: $(wc -c <out) bytes out for $in_bytes in"; fail=1; }

# --- Derives of ours the tool does not expand: it says so.
cat >hidden.rs <<'RS'
use purgify::{Purgify as Wipe, PurgifyOnDrop as _};
#[cfg_attr(feature = "wipe", derive(Purgify))]
struct Maybe;
#[cfg_attr(all(), cfg_attr(unix, derive(Clone, purgify::PurgifyOnDrop)))]
struct Nested;
#[derive(Wipe)]
struct Renamed;
RS
run "hidden derives" 0 "note: hidden.rs:6:10: derive(Wipe) on Renamed is not expanded: Wipe is Purgify imported under another name (hidden.rs:1:26)" hidden.rs
expect "hidden derives: cfg_attr" "note: hidden.rs:2:37: derive(Purgify) on Maybe is not expanded: it is inside #[cfg_attr(...)], whose condition the tool does not evaluate
note: hidden.rs:4:57: derive(PurgifyOnDrop) on Nested is not expanded: it is inside #[cfg_attr(...)], whose condition the tool does not evaluate" "$(head -n 2 err)"

# --- Out of memory: one message and status 3 (not under the sanitizers,
# whose shadow memory an address space limit would starve).
if [ -z "$sanitized" ]; then
  repeat '#[derive(Purgify)] struct S { a: [u8; 1 + 1] }' 200000 >large.rs
  status=0
  ( ulimit -v 150000; "$exe" large.rs >/dev/null 2>err ) || status=$?
  expect "out of memory" "3: purgify-expand: out of memory" "$status: $(cat err)"
fi

# --- Memory grows with the input within a bound: peak resident memory per
# input byte on many types, one wide struct and one long expression (the
# bound holds with room; docs/bench.md has the figures at full size).
if [ -z "$sanitized" ] && [ -x /usr/bin/time ]; then
  python3 - <<'PY'
def write(name, text):
    open(name, "w").write(text)
write("types.rs", "".join(f"#[derive(Purgify, Debug)]\npub struct Secret{i} {{ key: [u8; 32], id: u64 }}\n" for i in range(60000)))
write("fields.rs", "#[derive(PurgifyOnDrop)]\nstruct Wide {\n" + "".join(f"    f{i}: u8,\n" for i in range(300000)) + "}\n")
write("expr.rs", "#[derive(Purgify)]\nstruct Long {\n    a: [u8; " + "1 + " * 999999 + "1],\n}\n")
# The densest shapes, near 290 bytes per input byte (the default size limit
# is set by them).
write("where.rs", "#[derive(Purgify)]\nstruct S<T> where " + "T:A," * 500000 + " { a: T }\n")
write("tuple.rs", "#[derive(PurgifyOnDrop)]\nstruct S(" + "u8," * 600000 + ");\n")
write("bounds.rs", "#[derive(Purgify)]\nstruct S<T: " + "A+" * 1000000 + "A> { a: T }\n")
PY
  for input in types.rs:30 fields.rs:80 expr.rs:100 where.rs:320 tuple.rs:320 bounds.rs:320; do
    file=${input%%:*} bound=${input##*:}
    /usr/bin/time -f %M -o rss "$exe" "$file" >/dev/null 2>&1 || true
    per_byte=$(( $(cat rss) * 1024 / $(stat -c %s "$file") ))
    [ "$per_byte" -le "$bound" ] || { echo "FAIL memory of $file: $per_byte bytes per input byte (bound $bound)"; fail=1; }
  done
fi

# --- A write that fails fails the run: standard output on a full device or
# closed, in every mode (the write of --help and --version too, found only
# when the stream is closed at the end), standard error likewise.
printf '#[derive(Purgify)] struct W;\n' >write.rs
mkdir -p wcrate/src
printf '[package]\nname = "w"\nversion = "0.0.0"\n' >wcrate/Cargo.toml
printf 'mod a;\n#[derive(Purgify)] struct W;\n' >wcrate/src/lib.rs
printf '#[derive(PurgifyOnDrop)] struct A;\n' >wcrate/src/a.rs
for mode in "write.rs" "wcrate" "--records --check write.rs" "--help" "--version"; do
  for target in full closed; do
    status=0
    if [ $target = full ]; then
      timeout 60 "$exe" $mode >/dev/full 2>err || status=$?
      why="No space left on device"
    else
      timeout 60 "$exe" $mode >&- 2>err || status=$?
      why="Bad file descriptor"
    fi
    expect "$mode, standard output $target" "3: purgify-expand: cannot write to standard output: $why" "$status: $(cat err)"
  done
done
# A large expansion: the failure stops the run at the first write that fails.
repeat '#[derive(Purgify)] struct S { a: u8 }' 20000 >many.rs
status=0
timeout 60 "$exe" many.rs >/dev/full 2>err || status=$?
expect "many types, standard output full" "3: purgify-expand: cannot write to standard output: No space left on device" "$status: $(cat err)"
status=0
timeout 60 "$exe" no_such.rs 2>/dev/full >/dev/null || status=$?
expect "standard error full" 3 "$status"

# --- What a user of a command-line tool expects.
expect "--version" "purgify-expand $(sed -n 's/^version = "\(.*\)"$/\1/p' "$root/Cargo.toml" | head -1)" "$("$exe" --version)"
grep -q '^  3  the tool itself failed' <<<"$("$exe" --help)" || { echo "FAIL --help: exit status 3"; fail=1; }
grep -q -- '--max-file-size=SIZE' <<<"$("$exe" --help)" || { echo "FAIL --help: --max-file-size"; fail=1; }
exit $fail
