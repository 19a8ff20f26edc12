//! Field types the derives cannot wipe, refused by the compiler at the
//! field, each with the error the user sees, which names the public traits
//! and never the hidden ones that the generated code imports.

mod crates;

use crates::{cargo, runtime_path, stderr, write_crate};
use std::process::Command;

const TYPES: &str = "use purgify::{Purgify, PurgifyOnDrop};\n\n\
    #[derive(PurgifyOnDrop)]\npub struct SelfWiping { pub key: [u8; 4] }\n\n";

struct Case {
    name: &'static str,
    source: &'static str,
    /// Text of the compiler's error.
    error: &'static str,
    /// Where it points (`src/lib.rs:LINE:COLUMN`): a borrow of a named
    /// field at the field's name, a tuple field's at the derive, and a
    /// method that the field's type lacks at the derive. Rust 1.63 points
    /// each of them at the derive.
    at: &'static str,
}

fn cases() -> Vec<Case> {
    vec![
        Case {
            name: "shared_reference_on_drop",
            source: "#[derive(PurgifyOnDrop)]\npub struct S<'a> { a: &'a [u8] }",
            error:
                "cannot borrow `**__purgify_field_0` as mutable, as it is behind a `&` reference",
            at: "src/lib.rs:7:20",
        },
        Case {
            name: "shared_reference_purgify",
            source: "#[derive(Purgify)]\npub struct S<'a> { a: &'a [u8; 4] }",
            error:
                "cannot borrow `**__purgify_field_0` as mutable, as it is behind a `&` reference",
            at: "src/lib.rs:7:20",
        },
        Case {
            name: "shared_reference_to_self_wiping",
            source: "#[derive(PurgifyOnDrop)]\npub struct S<'a> { a: &'a SelfWiping }",
            error: "purgify_or_on_drop",
            at: "src/lib.rs:6:10",
        },
        // Its spare capacity may hold copies of elements moved out of it.
        Case {
            name: "vec_of_self_wiping",
            source: "#[derive(PurgifyOnDrop)]\npub struct S { a: Vec<SelfWiping> }",
            error: "purgify_or_on_drop",
            at: "src/lib.rs:6:10",
        },
        // The help bounds the parameter on the public trait.
        Case {
            name: "unbounded_parameter",
            source: "#[derive(PurgifyOnDrop)]\npub struct W<T> { t: T }",
            error: "pub struct W<T: Purgify> { t: T }",
            at: "src/lib.rs:6:10",
        },
        Case {
            name: "file_on_drop",
            source: "#[derive(PurgifyOnDrop)]\npub struct S { f: std::fs::File }",
            error: "`File: Purgify`",
            at: "src/lib.rs:6:10",
        },
        Case {
            name: "hash_map_on_drop",
            source: "#[derive(PurgifyOnDrop)]\n\
                     pub struct S { m: std::collections::HashMap<u8, u8> }",
            error: "`HashMap<u8, u8>: Purgify`",
            at: "src/lib.rs:6:10",
        },
        Case {
            name: "file_purgify",
            source: "#[derive(Purgify)]\npub struct S { f: std::fs::File }",
            error: "`File: Purgify`",
            at: "src/lib.rs:6:10",
        },
        Case {
            name: "raw_name_in_variant",
            source: "#[derive(Purgify)]\npub enum E { V { r#type: std::fs::File } }",
            error: "`File: Purgify`",
            at: "src/lib.rs:6:10",
        },
        Case {
            name: "non_ascii_name_on_drop",
            source: "#[derive(PurgifyOnDrop)]\npub struct S { größe: std::fs::File }",
            error: "`File: Purgify`",
            at: "src/lib.rs:6:10",
        },
        Case {
            name: "shared_reference_raw_name",
            source: "#[derive(Purgify)]\npub enum E<'a> { V { r#ref: &'a [u8] } }",
            error:
                "cannot borrow `**__purgify_field_0` as mutable, as it is behind a `&` reference",
            at: "src/lib.rs:7:22",
        },
        Case {
            name: "shared_reference_non_ascii_name",
            source: "#[derive(PurgifyOnDrop)]\npub struct S<'a> { x: u8, größe: &'a [u8] }",
            error:
                "cannot borrow `**__purgify_field_1` as mutable, as it is behind a `&` reference",
            at: "src/lib.rs:7:27",
        },
        Case {
            name: "shared_reference_in_tuple",
            source: "#[derive(PurgifyOnDrop)]\npub struct S<'a>(&'a [u8]);",
            // Its wording differs between compilers; the place does not.
            error: "cannot borrow ",
            at: "src/lib.rs:6:10",
        },
    ]
}

/// Names that the generated code imports but a user should never be told.
const HIDDEN: [&str; 3] = ["__internal", "AssertPurgify", "AssertPurgifyOnDrop"];

/// The minor version of the compiler the builds use.
fn rustc_minor() -> u32 {
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let out = Command::new(rustc)
        .arg("--version")
        .output()
        .expect("cannot run rustc");
    let line = String::from_utf8_lossy(&out.stdout).into_owned();
    line.strip_prefix("rustc 1.")
        .and_then(|rest| rest.split('.').next())
        .and_then(|minor| minor.parse().ok())
        .unwrap_or_else(|| panic!("unexpected rustc version: {}", line))
}

#[test]
fn fields_that_cannot_be_wiped_do_not_compile() {
    let deps = format!(
        "[dependencies]\npurgify = {{ path = {}, features = [\"derive\"] }}\n",
        runtime_path()
    );
    let at_derive_only = rustc_minor() <= 63;
    let mut failures = Vec::new();
    for case in cases() {
        let source = format!("{}{}\n", TYPES, case.source);
        let dir = write_crate(
            &format!("rejected_{}", case.name),
            &deps,
            &[("src/lib.rs", &source)],
        );
        let build = cargo(&dir, &["build"]);
        let err = stderr(&build);
        let hidden: Vec<&str> = HIDDEN.iter().copied().filter(|h| err.contains(h)).collect();
        let at = format!(
            "--> {}\n",
            if at_derive_only {
                "src/lib.rs:6:10"
            } else {
                case.at
            }
        );
        if build.status.success()
            || !err.contains(case.error)
            || !err.contains(&at)
            || !hidden.is_empty()
        {
            failures.push(format!(
                "{}: expected an error with {:?} {}and none of {:?}, got:\n{}",
                case.name, case.error, at, hidden, err
            ));
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
}

/// An unmet `Purgify` or `PurgifyOnDrop` bound says what to do on
/// compilers that read diagnostic attributes, and is the plain error on
/// older ones.
#[test]
fn unmet_bounds_say_what_to_do() {
    let deps = format!(
        "[dependencies]\npurgify = {{ path = {} }}\n",
        runtime_path()
    );
    let advice = rustc_minor() >= 78;
    // (name, source, message with diagnostic attributes, without them)
    let cases = [
        (
            "purgify_bound",
            "fn wipe<T: purgify::Purgify>(_: &T) {}\n\
             pub fn f(file: &std::fs::File) { wipe(file) }",
            "`File` cannot be wiped in place",
            "the trait bound `File: Purgify` is not satisfied",
        ),
        (
            "on_drop_bound",
            "fn held<T: purgify::PurgifyOnDrop>(_: &T) {}\n\
             pub fn f(v: &Vec<u8>) { held(v) }",
            "`Vec<u8>` does not wipe itself when dropped",
            "the trait bound `Vec<u8>: PurgifyOnDrop` is not satisfied",
        ),
        (
            "purgified_of_file",
            "pub fn f(file: std::fs::File) { drop(purgify::Purgified::new(file)) }",
            "`File` cannot be wiped in place",
            "the trait bound `File: Purgify` is not satisfied",
        ),
    ];
    let mut failures = Vec::new();
    for (name, source, with_advice, plain) in cases {
        let dir = write_crate(
            &format!("unmet_{}", name),
            &deps,
            &[("src/lib.rs", &format!("{}\n", source))],
        );
        let build = cargo(&dir, &["build"]);
        let err = stderr(&build);
        let mut expected = vec![if advice { with_advice } else { plain }];
        if advice {
            expected.push("mark it `#[purgify(skip)]`");
        }
        let missing: Vec<&str> = expected.into_iter().filter(|e| !err.contains(e)).collect();
        let hidden: Vec<&str> = HIDDEN.iter().copied().filter(|h| err.contains(h)).collect();
        if build.status.success() || !missing.is_empty() || !hidden.is_empty() {
            failures.push(format!(
                "{}: missing {:?}, hidden names {:?}, got:\n{}",
                name, missing, hidden, err
            ));
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
}
