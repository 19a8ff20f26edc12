//! Field types nested as deep as the derives' documented limit, 256 levels
//! (255 wrappers around `u8`), with the real compiler: both derives expand
//! them and the value is wiped; one level more is the parser's "nesting too
//! deep" error, whatever the kind of nesting.

mod crates;

use crates::{cargo, runtime_path, stderr, write_crate};

/// `open` `depth` times, `inner`, then `close` as often.
fn nested(open: &str, inner: &str, close: &str, depth: usize) -> String {
    format!("{}{}{}", open.repeat(depth), inner, close.repeat(depth))
}

/// A program whose type `Deep` has a field of `ty`, made as `value`, and
/// that checks that `purgify()` leaves it as `wiped`.
fn program(ty: &str, value: &str, wiped: &str) -> String {
    format!(
        "#![recursion_limit = \"1024\"]\n\
         #![allow(unused_parens)]\n\
         use purgify::{{Purgify, PurgifyOnDrop}};\n\n\
         #[derive(Purgify, PurgifyOnDrop)]\n\
         pub struct Deep {{ pub a: {ty}, pub b: [u8; 4] }}\n\n\
         fn main() {{\n\
         \x20   let mut d = Deep {{ a: {value}, b: [7; 4] }};\n\
         \x20   d.purgify();\n\
         \x20   assert!(d.a == {wiped} && d.b == [0; 4], \"not wiped\");\n\
         }}\n",
        ty = ty,
        value = value,
        wiped = wiped
    )
}

struct Case {
    name: &'static str,
    source: String,
    /// None: it runs; Some: the build fails with this error.
    error: Option<&'static str>,
}

fn cases() -> Vec<Case> {
    let options = |depth| {
        program(
            &nested("Option<", "u8", ">", depth),
            &nested("Some(", "9", ")", depth),
            "None",
        )
    };
    let arrays = |depth| {
        program(
            &nested("[", "u8", "; 1]", depth),
            &nested("[", "9", "]", depth),
            &nested("[", "0", "]", depth),
        )
    };
    let tuples = |depth| {
        program(
            &nested("(", "u8", ",)", depth),
            &nested("(", "9", ",)", depth),
            &nested("(", "0", ",)", depth),
        )
    };
    vec![
        Case {
            name: "options_200",
            source: options(200),
            error: None,
        },
        Case {
            name: "options_255",
            source: options(255),
            error: None,
        },
        Case {
            name: "options_256",
            source: options(256),
            error: Some("nesting too deep"),
        },
        Case {
            name: "arrays_255",
            source: arrays(255),
            error: None,
        },
        Case {
            name: "tuples_255",
            source: tuples(255),
            error: None,
        },
        Case {
            name: "tuples_256",
            source: tuples(256),
            error: Some("nesting too deep"),
        },
    ]
}

#[test]
fn types_nest_up_to_the_documented_limit() {
    let deps = format!(
        "[dependencies]\npurgify = {{ path = {}, features = [\"derive\"] }}\n",
        runtime_path()
    );
    let mut failures = Vec::new();
    for case in cases() {
        let dir = write_crate(
            &format!("deep_{}", case.name),
            &deps,
            &[("src/main.rs", &case.source)],
        );
        match case.error {
            None => {
                let run = cargo(&dir, &["run"]);
                if !run.status.success() {
                    failures.push(format!("{} does not run:\n{}", case.name, stderr(&run)));
                }
            }
            Some(error) => {
                let build = cargo(&dir, &["build"]);
                let err = stderr(&build);
                if build.status.success() || !err.contains(error) {
                    failures.push(format!(
                        "{}: expected an error with {:?}, got:\n{}",
                        case.name, error, err
                    ));
                }
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
}
