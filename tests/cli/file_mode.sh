#!/usr/bin/env bash
# purgify-expand FILE.rs: every deriving type at any depth, readable output,
# compiler-style errors and exit status 1 when an expansion fails.
set -euo pipefail
exe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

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
got=$("$exe" "$dir/ok.rs")
want='// PurgifyOnDrop for Inner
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

// Purgify for E
impl<T> ::purgify::Purgify for E<T> where T: Purgify {
    fn purgify(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            E::A(__purgify_field_0) => { __purgify_field_0.purgify() }
            _ => {}
        }
    }
}

// PurgifyOnDrop for E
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
impl<T> ::purgify::PurgifyOnDrop for E<T> {}'
if [ "$got" != "$want" ]; then printf 'FAIL ok.rs\n%s\n' "$got"; fail=1; fi

printf '#[derive(Purgify)]\n#[purgify(drop, drop)]\nstruct S;\n' >"$dir/bad.rs"
set +e
got=$("$exe" "$dir/bad.rs"); status=$?
set -e
want="// Purgify for S
error: duplicate #[purgify] drop flags
 --> $dir/bad.rs:1:10"
if [ "$got" != "$want" ] || [ $status -ne 1 ]; then printf 'FAIL bad.rs (%s)\n%s\n' "$status" "$got"; fail=1; fi
exit $fail
