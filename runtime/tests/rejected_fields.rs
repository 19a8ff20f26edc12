//! Field types the derives cannot wipe, refused by the compiler at the
//! field, each with the error the user sees.

mod crates;

use crates::{cargo, runtime_path, stderr, write_crate};

const TYPES: &str = "use purgify::{Purgify, PurgifyOnDrop};\n\n\
    #[derive(PurgifyOnDrop)]\npub struct SelfWiping { pub key: [u8; 4] }\n\n";

struct Case {
    name: &'static str,
    source: &'static str,
    /// Text of the compiler's error.
    error: &'static str,
}

fn cases() -> Vec<Case> {
    vec![
        Case {
            name: "shared_reference_on_drop",
            source: "#[derive(PurgifyOnDrop)]\npub struct S<'a> { a: &'a [u8] }",
            error: "cannot borrow `**a` as mutable, as it is behind a `&` reference",
        },
        Case {
            name: "shared_reference_purgify",
            source: "#[derive(Purgify)]\npub struct S<'a> { a: &'a [u8; 4] }",
            error: "cannot borrow `**a` as mutable, as it is behind a `&` reference",
        },
        Case {
            name: "shared_reference_to_self_wiping",
            source: "#[derive(PurgifyOnDrop)]\npub struct S<'a> { a: &'a SelfWiping }",
            error: "purgify_or_on_drop",
        },
        // Its spare capacity may hold copies of elements moved out of it.
        Case {
            name: "vec_of_self_wiping",
            source: "#[derive(PurgifyOnDrop)]\npub struct S { a: Vec<SelfWiping> }",
            error: "purgify_or_on_drop",
        },
    ]
}

#[test]
fn fields_that_cannot_be_wiped_do_not_compile() {
    let deps = format!(
        "[dependencies]\npurgify = {{ path = {}, features = [\"derive\"] }}\n",
        runtime_path()
    );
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
        if build.status.success() || !err.contains(case.error) {
            failures.push(format!(
                "{}: expected an error with {:?}, got:\n{}",
                case.name, case.error, err
            ));
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
}
