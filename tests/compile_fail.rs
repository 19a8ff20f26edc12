//! Misuse that must stop the build, with the message the user sees.

mod support;

use support::{build_crate, errors, messages, stop_message};

enum Expect {
    /// The derive stops with exactly this message.
    Stop(&'static str),
    /// The derive stops with a message that starts like this.
    StopStartingWith(&'static str),
    /// The compiler reports this error, not a stop.
    Error(&'static str),
    /// Some error mentions this text.
    ErrorMentioning(&'static str),
}

struct Case {
    name: &'static str,
    source: String,
    expect: Expect,
}

fn case(name: &'static str, source: &str, expect: Expect) -> Case {
    Case {
        name,
        source: format!(
            "use purgify_derive::{{Purgify, PurgifyOnDrop}};\n\n{}\n",
            source
        ),
        expect,
    }
}

fn cases() -> Vec<Case> {
    // Deeper than the parser goes: rustc accepts it, the derive's parser
    // answers with compile-error tokens.
    let deep_type = format!("{}u8{}", "(".repeat(300), ")".repeat(300));
    vec![
        case(
            "on_drop_union",
            "#[derive(PurgifyOnDrop)]\npub union U { a: u8, b: u16 }",
            Expect::StopStartingWith(messages::UNION_ON_DROP_PREFIX),
        ),
        case(
            "on_drop_skip_twice",
            "#[derive(PurgifyOnDrop)]\npub struct S {\n    #[purgify(skip)]\n    #[purgify(skip)]\n    a: u8,\n}",
            Expect::Stop(messages::DUP_SKIP),
        ),
        case(
            "on_drop_skip_skip_in_one_list",
            "#[derive(PurgifyOnDrop)]\npub struct S(#[purgify(skip, skip)] u8);",
            Expect::Stop(messages::DUP_SKIP),
        ),
        case(
            "on_drop_skipped_variant_with_skipped_field",
            "#[derive(PurgifyOnDrop)]\npub enum E {\n    #[purgify(skip)]\n    V(#[purgify(skip)] u8),\n}",
            Expect::Stop(messages::DUP_SKIP),
        ),
        case(
            "on_drop_unparsable_attribute",
            "#[derive(PurgifyOnDrop)]\npub struct S {\n    #[purgify(skip skip)]\n    a: u8,\n}",
            Expect::StopStartingWith(messages::UNPARSABLE_PREFIX),
        ),
        case(
            "on_drop_type_too_deep",
            &format!("#[derive(PurgifyOnDrop)]\n#[allow(unused_parens)]\npub struct S {{ a: {} }}", deep_type),
            Expect::Error("nesting too deep"),
        ),
        case(
            "on_drop_field_that_cannot_be_wiped",
            "pub struct Plain;\n\n#[derive(PurgifyOnDrop)]\npub struct S { a: Plain }",
            Expect::ErrorMentioning("purgify_or_on_drop"),
        ),
        case(
            "purgify_union",
            "#[derive(Purgify)]\npub union U { a: u8, b: u16 }",
            Expect::StopStartingWith(messages::UNION_PURGIFY_PREFIX),
        ),
        case(
            "purgify_skip_twice",
            "#[derive(Purgify)]\npub struct S(#[purgify(skip)] #[purgify(skip)] u8);",
            Expect::Stop(messages::DUP_SKIP),
        ),
    ]
}

#[test]
fn misuse_stops_the_build_with_its_message() {
    let mut failures = Vec::new();
    for case in cases() {
        let build = build_crate(&format!("fail_{}", case.name), "2021", &case.source);
        let ok = !build.success
            && match case.expect {
                Expect::Stop(m) => stop_message(&build.stderr) == Some(m),
                Expect::StopStartingWith(m) => {
                    stop_message(&build.stderr).map_or(false, |s| s.starts_with(m))
                }
                Expect::Error(m) => {
                    stop_message(&build.stderr).is_none() && errors(&build.stderr).contains(&m)
                }
                Expect::ErrorMentioning(m) => errors(&build.stderr).iter().any(|e| e.contains(m)),
            };
        if !ok {
            failures.push(format!(
                "--- {} (build succeeded: {})\n{}",
                case.name, build.success, build.stderr
            ));
        }
    }
    assert!(
        failures.is_empty(),
        "unexpected outcome:\n{}",
        failures.join("\n")
    );
}
