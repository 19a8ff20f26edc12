#!/usr/bin/env bash
# purgify-expand PATH...: every deriving type at any depth, headers with the
# type's path and position, compiler-style errors and exit status 1 when an
# expansion fails; several inputs, stdin, directories, notes on stderr.
set -euo pipefail
exe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/expect.bash"

cat >"$dir/ok.rs" <<'RS'
mod outer {
    fn f() {
        #[derive(Debug, ::purgify_derive::PurgifyOnDrop)]
        struct Inner(u8);
    }
    #[derive(Purgify, PurgifyOnDrop)]
    pub(crate) enum E<T> { A(T), #[purgify(skip)] B }
}
#[derive(Clone)]
struct NotOurs;
RS
want_ok="// PurgifyOnDrop for outer::f::Inner at $dir/ok.rs:4:16
impl Drop for Inner {
    fn drop(&mut self) {
        use ::purgify::__internal::AssertPurgify;
        use ::purgify::__internal::AssertPurgifyOnDrop;
        match self {
            #[allow(unused_variables, unused_assignments)]
            Inner(__purgify_field_0) => { __purgify_field_0.purgify_or_on_drop() }
            _ => {}
        }
    }
}
#[doc(hidden)]
impl ::purgify::PurgifyOnDrop for Inner {}

// Purgify for outer::E at $dir/ok.rs:7:21
impl<T> ::purgify::Purgify for E<T>
where
    T: Purgify
{
    fn purgify(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            E::A(__purgify_field_0) => { __purgify_field_0.purgify() }
            _ => {}
        }
    }
}

// PurgifyOnDrop for outer::E at $dir/ok.rs:7:21
impl<T> Drop for E<T> {
    fn drop(&mut self) {
        use ::purgify::__internal::AssertPurgify;
        use ::purgify::__internal::AssertPurgifyOnDrop;
        match self {
            #[allow(unused_variables, unused_assignments)]
            E::A(__purgify_field_0) => { __purgify_field_0.purgify_or_on_drop() }
            _ => {}
        }
    }
}
#[doc(hidden)]
impl<T> ::purgify::PurgifyOnDrop for E<T> {}"
expect ok.rs "$want_ok" "$("$exe" "$dir/ok.rs")"

printf '#[derive(Purgify)]\n#[purgify(drop, drop)]\nstruct S;\n' >"$dir/bad.rs"
want_bad="// Purgify for S at $dir/bad.rs:3:8
error: duplicate #[purgify] drop flags
 --> $dir/bad.rs:2:17"
set +e
got=$("$exe" "$dir/bad.rs"); status=$?
set -e
expect bad.rs "$want_bad" "$got"
expect "bad.rs status" 1 "$status"

# A stop is shown where its fault stands: at the item, at the attribute
# whose arguments do not parse, at a union's keyword.
cat >"$dir/faults.rs" <<'RS'
#[derive(Purgify, PurgifyOnDrop)]
struct A {
    #[purgify(skp)]
    a: u8,
}
#[derive(Purgify, PurgifyOnDrop)]
enum B {
    V(#[purgify(skip skip)] u8),
}
#[derive(Purgify, PurgifyOnDrop)]
union C { a: u8 }
#[derive(PurgifyOnDrop)]
struct D(#[purgify(skip)] #[purgify(skip)] u8);
RS
set +e
got=$("$exe" "$dir/faults.rs" | grep -e '^ --> '); status=$?
set -e
expect "faults.rs: positions" " --> $dir/faults.rs:3:15
 --> $dir/faults.rs:3:15
 --> $dir/faults.rs:8:7
 --> $dir/faults.rs:8:7
 --> $dir/faults.rs:11:1
 --> $dir/faults.rs:11:1
 --> $dir/faults.rs:13:37" "$got"

# Several inputs in order, `-` for stdin; a failure in one fails the run
# but not the others.
set +e
got=$(printf '#[derive(PurgifyOnDrop)] struct FromStdin;' | "$exe" "$dir/bad.rs" - "$dir/ok.rs" 2>"$dir/err")
status=$?
set -e
expect "several: headers" "// Purgify for S at $dir/bad.rs:3:8
// PurgifyOnDrop for FromStdin at <stdin>:1:33
// PurgifyOnDrop for outer::f::Inner at $dir/ok.rs:4:16
// Purgify for outer::E at $dir/ok.rs:7:21
// PurgifyOnDrop for outer::E at $dir/ok.rs:7:21" "$(grep '^// ' <<<"$got")"
expect "several: status" 1 "$status"
expect "several: stderr" "" "$(cat "$dir/err")"

# A directory that is not a crate: every .rs file below it, in path order,
# build output and hidden directories left out.
mkdir -p "$dir/tree/b" "$dir/tree/target" "$dir/tree/.git"
cp "$dir/ok.rs" "$dir/tree/b/z.rs"
printf '#[derive(Purgify)] struct InA;\n' >"$dir/tree/a.rs"
printf 'struct Plain;\n' >"$dir/tree/b/c.rs"
cp "$dir/ok.rs" "$dir/tree/target/gen.rs"
cp "$dir/ok.rs" "$dir/tree/.git/x.rs"
printf '#[derive(Purgify)] struct NotRust;\n' >"$dir/tree/notes.txt"
got=$("$exe" "$dir/tree" 2>"$dir/err")
expect "walk: headers" "// Purgify for InA at $dir/tree/a.rs:1:27
// PurgifyOnDrop for outer::f::Inner at $dir/tree/b/z.rs:4:16
// Purgify for outer::E at $dir/tree/b/z.rs:7:21
// PurgifyOnDrop for outer::E at $dir/tree/b/z.rs:7:21" "$(grep '^// ' <<<"$got")"
expect "walk: notes" "note: $dir/tree/b/c.rs: no type derives Purgify or PurgifyOnDrop" "$(cat "$dir/err")"

# A crate whose module has no file: a warning naming both places looked at;
# the rest is still expanded.
mkdir -p "$dir/krate/src"
printf '[package]\nname = "k"\nversion = "0.0.0"\n' >"$dir/krate/Cargo.toml"
printf '#[path = "here.rs"]\nmod a;\nmod r#gone;\n#[derive(Purgify)]\nstruct Kept;\n' >"$dir/krate/src/main.rs"
printf '#[derive(Purgify)]\nstruct Here;\n' >"$dir/krate/src/here.rs"
got=$("$exe" "$dir/krate" 2>"$dir/err")
expect "missing module: headers" "// Purgify for crate::Kept at $dir/krate/src/main.rs:5:8
// Purgify for crate::a::Here at $dir/krate/src/here.rs:2:8" "$(grep '^// ' <<<"$got")"
expect "missing module: warning" "warning: $dir/krate/src/main.rs:3:5: no file for module crate::r#gone (neither $dir/krate/src/gone.rs nor $dir/krate/src/gone/mod.rs)" "$(cat "$dir/err")"

# The crate root given alone: its module files are not read, and it says so.
expect "file alone: note" "note: $dir/krate/src/main.rs:2:5: module files (mod a; and 1 more) are not read for a file given alone; give the crate's directory to follow them" \
  "$("$exe" "$dir/krate/src/main.rs" 2>&1 >/dev/null)"

# Inputs that cannot be read; the usage line names every kind of input.
set +e
"$exe" "$dir/none.rs" >/dev/null 2>"$dir/err"; status=$?
set -e
expect "unreadable" "1: purgify-expand: cannot read $dir/none.rs: No such file or directory" "$status: $(cat "$dir/err")"
expect usage "usage: purgify-expand [--color[=WHEN]] FILE.rs|CRATE|DIR|- ..." "$("$exe" --help | head -1)"
grep -q '^  -  *the source on standard input$' <<<"$("$exe" --help)" || { echo "FAIL usage: no -"; fail=1; }
grep -q 'A parse check only' <<<"$("$exe" --help)" || { echo "FAIL usage: --check"; fail=1; }
exit $fail
