#!/usr/bin/env bash
# How file mode prints generated code: rustfmt's spacing (`T: ?Sized`,
# `for<'a>`, a where clause one predicate a line), only whitespace added to
# the generated tokens, and --color.
set -euo pipefail
exe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/expect.bash"

# Types whose generics and bounds reach the impl headers, one record each.
records='#[derive(Purgify)]
struct A<'"'"'a, T: ?Sized + '"'"'a, const N: usize, U = u8>
where
    T: Clone + Iterator<Item = Vec<Vec<u8>>>,
    for<'"'"'b> &'"'"'b U: Into<u8>,
    [u8; N]: Sized,
    Foo<{ N + 1 }, -1>: Copy,
    *const T: Send,
    F: Fn(&u8) -> Option<u8> + Send,
{
    r: &'"'"'a T,
    u: U,
}
//---
#[derive(Purgify)]
#[purgify(bound = "T: ::core::fmt::Debug, U: ?Sized,")]
enum E<T, U: ?Sized> { X { a: T, b: Box<U> }, Y(T, #[purgify(skip)] u8), Z }
//---
#[derive(Purgify)]
#[purgify(drop)]
struct D<T: Purgify>(T);'
printf '%s\n' "$records" >"$dir/records.rs"
grep -v '^//---$' "$dir/records.rs" >"$dir/file.rs"
got=$("$exe" "$dir/file.rs")

expect "impl header of A" "impl<'a, T: ?Sized + 'a, const N: usize, U> ::purgify::Purgify for A<'a, T, N, U>
where
    T: Clone + Iterator<Item = Vec<Vec<u8>>>,
    for<'b> &'b U: Into<u8>,
    [u8; N]: Sized,
    Foo<{ N + 1 }, -1>: Copy,
    *const T: Send,
    F: Fn(&u8) -> Option<u8> + Send,
    T: Purgify,
    U: Purgify
{" "$(sed -n '2,12p' <<<"$got")"
expect "drop impl after a where clause" "impl<T: Purgify> Drop for D<T>
where
    T: Purgify
{
    fn drop(&mut self) { self.purgify() }
}" "$(grep -A5 '^impl<T: Purgify> Drop' <<<"$got")"

# The same tokens as the derive generates: with all whitespace gone, file
# mode (headers left out) and --records print the same text.
squeeze() { tr -d ' \n'; }
expect "only whitespace added" \
  "$("$exe" --records --derive Purgify "$dir/records.rs" | sed 's/^tokens: //' | squeeze)" \
  "$(grep -v '^// ' <<<"$got" | squeeze)"

# --color: the same text with ANSI colours; auto colours no pipe.
colored=$("$exe" --color "$dir/file.rs")
case "$colored" in *$'\x1b[35mimpl\x1b[0m'*) ;; *) echo "FAIL --color: no coloured keyword"; fail=1 ;; esac
expect "--color text" "$got" "$(sed 's/\x1b\[[0-9;]*m//g' <<<"$colored")"
expect "--color=auto in a pipe" "$got" "$("$exe" --color=auto "$dir/file.rs")"
expect "--color=never" "$got" "$("$exe" --color=never "$dir/file.rs")"
exit $fail
