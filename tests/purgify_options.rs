//! `#[purgify(...)]` options of `#[derive(Purgify)]` with the real compiler:
//! each misuse stops with its message, and a user's bound is reported where
//! the user wrote it.

mod support;

use support::{build_crate, errors, messages, stop_message};

fn source(body: &str) -> String {
    format!(
        "#![allow(dead_code)]\nuse purgify::Purgify;\nuse purgify_derive::Purgify as DerivePurgify;\n\n{}\n",
        body
    )
}

#[test]
fn misuse_stops_with_its_message() {
    let cases: &[(&str, &str, &str)] = &[
        (
            "opt_drop_on_struct_field",
            "#[derive(DerivePurgify)]\npub struct S { #[purgify(drop)] a: u8 }",
            messages::DROP_ON_STRUCT_FIELD,
        ),
        (
            "opt_bound_on_enum_field",
            "#[derive(DerivePurgify)]\npub enum E { V(#[purgify(bound = \"\")] u8) }",
            messages::BOUND_ON_ENUM_FIELD,
        ),
        (
            "opt_drop_on_variant",
            "#[derive(DerivePurgify)]\npub enum E { #[purgify(drop)] V }",
            messages::DROP_ON_VARIANT,
        ),
        (
            "opt_bound_on_struct_field",
            "#[derive(DerivePurgify)]\npub struct S { #[purgify(bound = \"\")] a: u8 }",
            messages::BOUND_ON_STRUCT_FIELD,
        ),
        (
            "opt_drop_on_enum_field",
            "#[derive(DerivePurgify)]\npub enum E { V { #[purgify(drop)] a: u8 } }",
            messages::DROP_ON_ENUM_FIELD,
        ),
        (
            "opt_bound_on_variant",
            "#[derive(DerivePurgify)]\npub enum E { #[purgify(bound = \"\")] V }",
            messages::BOUND_ON_VARIANT,
        ),
        (
            "opt_union",
            "#[derive(DerivePurgify)]\npub union U { a: u8 }",
            messages::UNION_PURGIFY_PREFIX,
        ),
        (
            "opt_skip_twice",
            "#[derive(DerivePurgify)]\npub struct S { #[purgify(skip)] #[purgify(skip)] a: u8 }",
            messages::DUP_SKIP,
        ),
        (
            "opt_skipped_variant_skipped_field",
            "#[derive(DerivePurgify)]\npub enum E { #[purgify(skip)] V(#[purgify(skip)] u8) }",
            messages::DUP_SKIP,
        ),
        (
            "opt_unparsable_field_list",
            "#[derive(DerivePurgify)]\npub struct S { #[purgify(skip skip)] a: u8 }",
            messages::UNPARSABLE_PREFIX,
        ),
        (
            "opt_drop_twice",
            "#[derive(DerivePurgify)]\n#[purgify(drop)]\npub struct S { #[purgify(drop)] a: u8 }",
            messages::DUP_DROP,
        ),
        (
            "opt_bound_twice",
            "#[derive(DerivePurgify)]\n#[purgify(bound = \"\")]\n#[purgify(bound)]\npub struct S;",
            messages::DUP_BOUND,
        ),
        (
            "opt_bound_byte_string",
            "#[derive(DerivePurgify)]\n#[purgify(bound = b\"T: Copy\")]\npub struct S;",
            messages::BOUND_FORM,
        ),
        (
            // A `$lit` fragment is a literal in an invisible group: an
            // expression, not a string literal.
            "opt_bound_literal_fragment",
            "macro_rules! bounded {\n    ($bound:literal) => {\n        #[derive(DerivePurgify)]\n        #[purgify(bound = $bound)]\n        pub struct S<T> { items: Vec<T> }\n    };\n}\nbounded!(\"T: Purgify\");",
            messages::BOUND_FORM,
        ),
        (
            "opt_skip_on_type",
            "#[derive(DerivePurgify)]\n#[purgify(skip)]\npub union U { a: u8 }",
            messages::SKIP_ON_TYPE,
        ),
        (
            "opt_other_before_drop",
            "#[derive(DerivePurgify)]\n#[purgify(other, drop)]\n#[purgify(drop)]\npub struct S;",
            messages::UNKNOWN_PREFIX,
        ),
        (
            "opt_bound_suffix",
            "#[derive(DerivePurgify)]\n#[purgify(bound = \"T: Copy\"x)]\npub struct S<T>(T);",
            messages::BAD_BOUNDS_PREFIX,
        ),
        (
            "opt_bound_not_a_predicate",
            "#[derive(DerivePurgify)]\n#[purgify(bound = \"T: Copy,,\")]\npub struct S<T>(T);",
            messages::BAD_BOUNDS_PREFIX,
        ),
        (
            "opt_unparsable_list",
            "#[derive(DerivePurgify)]\n#[purgify(drop drop)]\npub struct S;",
            messages::UNPARSABLE_PREFIX,
        ),
    ];
    let mut failures = Vec::new();
    for (name, body, expected) in cases {
        let build = build_crate(name, "2021", &source(body));
        let message = stop_message(&build.stderr);
        let ok = !build.success
            && match message {
                // A message ending in a space is followed by a debug dump.
                Some(m) if expected.ends_with(' ') => m.starts_with(expected),
                Some(m) => m == *expected,
                None => false,
            };
        if !ok {
            failures.push(format!("--- {}\n{}", name, build.stderr));
        }
    }
    assert!(
        failures.is_empty(),
        "unexpected outcome:\n{}",
        failures.join("\n")
    );
}

#[test]
fn suffix_message_names_the_suffix() {
    let build = build_crate(
        "opt_bound_suffix",
        "2021",
        &source("#[derive(DerivePurgify)]\n#[purgify(bound = \"T: Copy\"x)]\npub struct S<T>(T);"),
    );
    let message = stop_message(&build.stderr).unwrap_or_default();
    assert!(
        message.ends_with("(unexpected suffix `x` on string literal)"),
        "{}",
        build.stderr
    );
}

/// The compiler's ` --> file:line:column` after the first error line.
fn first_error_location(stderr: &str) -> Option<&str> {
    let mut lines = stderr.lines().skip_while(|l| !l.starts_with("error"));
    lines.next()?;
    lines.find_map(|l| l.trim_start().strip_prefix("--> "))
}

#[test]
fn a_bad_user_bound_is_reported_at_its_string() {
    // Line 6, column 19 is the opening quote of the bound string.
    let build = build_crate(
        "opt_bound_span",
        "2021",
        &source(
            "#[derive(DerivePurgify)]\n#[purgify(bound = \"T: NoSuchTrait\")]\npub struct S<T>(T);",
        ),
    );
    assert!(!build.success);
    assert!(
        errors(&build.stderr)
            .iter()
            .any(|e| e.contains("cannot find trait `NoSuchTrait`")),
        "{}",
        build.stderr
    );
    assert_eq!(
        first_error_location(&build.stderr),
        Some("src/lib.rs:6:19"),
        "{}",
        build.stderr
    );
}

#[test]
fn options_that_compile() {
    let body = r#"
/// The options through a macro's `$m:meta` fragments.
macro_rules! bounded {
    ($name:ident, $bound:meta, $skip:meta) => {
        #[derive(DerivePurgify)]
        #[purgify($bound)]
        pub struct $name<T> { items: Vec<T>, #[purgify($skip)] kept: std::fs::File }
    };
}
bounded!(Items, bound = "T: Purgify", skip);

/// An empty bound list switches inference off; the parameter's own bound serves.
#[derive(DerivePurgify)]
#[purgify(bound = "")]
pub struct Own<T: Purgify> { a: T }

/// Raw strings, a trailing comma, and the options in any delimiter. A `Drop`
/// impl may not ask more of the parameters than the type does.
#[derive(DerivePurgify)]
#[purgify{drop}]
#[purgify[bound = r"A: Purgify, B: Purgify,"]]
pub struct Both<A: Purgify, B: Purgify> { a: Vec<A>, b: Option<B> }

/// Options the derive passes over.
#[derive(DerivePurgify)]
#[purgify()]
pub enum E<T> {
    #[purgify(skip)]
    Kept(T),
    Wiped(#[purgify(skip)] u8, T),
}

pub fn wipe_all(i: &mut Items<u8>, o: &mut Own<u16>, e: &mut E<u32>) {
    i.purgify();
    o.purgify();
    e.purgify();
    drop(Both::<u8, u8> { a: Vec::new(), b: None });
}
"#;
    let build = build_crate("opt_compiles", "2021", &source(body));
    assert!(build.success, "{}", build.stderr);
}
