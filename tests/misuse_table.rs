//! Every wrong item in `#[purgify(...)]` on a struct's named field, a tuple
//! field, an enum variant's field and a variant, alone and among correct
//! options, stops both derives with its exact message, as the real compiler
//! shows it. One crate per derive holds every case as a type of its own.

mod support;

use support::messages::{self, unknown_option as unknown};
use support::{build_crate, stop_messages};

#[derive(Clone, Copy)]
enum At {
    StructField,
    EnumField,
    Variant,
}

/// The placement message of `drop` or `bound` at `at`.
fn not_on(option: &str, at: At) -> String {
    let drop = option == "drop";
    let message = match at {
        At::StructField if drop => messages::DROP_ON_STRUCT_FIELD,
        At::StructField => messages::BOUND_ON_STRUCT_FIELD,
        At::EnumField if drop => messages::DROP_ON_ENUM_FIELD,
        At::EnumField => messages::BOUND_ON_ENUM_FIELD,
        At::Variant if drop => messages::DROP_ON_VARIANT,
        At::Variant => messages::BOUND_ON_VARIANT,
    };
    message.to_string()
}

/// A wrong item and its message where it stands.
fn expected(item: &str, at: At) -> String {
    match item {
        "skip = true" | "skip(always)" | "skip[]" => messages::SKIP_ARGS.to_string(),
        "drop" | "drop = false" => not_on("drop", at),
        "bound = \"T: Copy\"" | "bound" => not_on("bound", at),
        "skp" => unknown(&["skp"], false),
        "Skip" => unknown(&["Skip"], false),
        "r#skip" => unknown(&["r#skip"], false),
        "::skip" => unknown(&["skip"], true),
        "a::skip" => unknown(&["a", "skip"], false),
        _ => unreachable!("{}", item),
    }
}

const ITEMS: &[&str] = &[
    "skip = true",
    "skip(always)",
    "skip[]",
    "drop",
    "drop = false",
    "bound = \"T: Copy\"",
    "bound",
    "skp",
    "Skip",
    "r#skip",
    "::skip",
    "a::skip",
];

/// (definition with NAME and LIST, where LIST stands)
const PLACES: &[(&str, At)] = &[
    (
        "pub struct NAME { #[purgify(skip)] a: u8, LIST b: u16 }",
        At::StructField,
    ),
    ("pub struct NAME(u8, LIST u16);", At::StructField),
    (
        "pub enum NAME { A(#[purgify(skip)] u8), V { LIST a: u8 } }",
        At::EnumField,
    ),
    (
        "pub enum NAME { #[purgify(skip)] A, LIST V(u8) }",
        At::Variant,
    ),
];

const MIXES: &[&str] = &[
    "#[purgify(ITEM)]",
    "#[doc = \"d\"] #[purgify(skip)] #[purgify[ITEM]]",
];

/// The crate's source and the messages its derive must stop with, in order.
fn misuse_crate(derive: &str) -> (String, Vec<String>) {
    let mut source =
        String::from("#![allow(dead_code)]\nuse purgify_derive::{Purgify, PurgifyOnDrop};\n\n");
    let mut want = Vec::new();
    let mut n = 0;
    for item in ITEMS {
        for (place, at) in PLACES {
            for mix in MIXES {
                let list = mix.replace("ITEM", item);
                let name = format!("T{}", n);
                n += 1;
                source += &format!(
                    "#[derive({})]\n{}\n\n",
                    derive,
                    place.replace("NAME", &name).replace("LIST", &list)
                );
                want.push(expected(item, *at));
            }
        }
    }
    (source, want)
}

fn check(name: &str, source: &str, want: &[String]) {
    let build = build_crate(name, "2021", source);
    assert!(!build.success, "{}", source);
    let got = stop_messages(&build.stderr);
    let mismatches: Vec<String> = want
        .iter()
        .zip(got.iter())
        .enumerate()
        .filter(|(_, (w, g))| w.as_str() != **g)
        .map(|(i, (w, g))| format!("T{}: want {:?}\n      got  {:?}", i, w, g))
        .collect();
    assert!(
        mismatches.is_empty() && got.len() == want.len(),
        "{} messages, {} wanted\n{}\n{}",
        got.len(),
        want.len(),
        mismatches.join("\n"),
        build.stderr
    );
}

#[test]
fn purgify_refuses_every_misuse() {
    let (mut source, mut want) = misuse_crate("Purgify");
    // The type's own `drop` takes no arguments either.
    source += "#[derive(Purgify)]\n#[purgify(drop = false)]\npub struct D0;\n\n";
    source += "#[derive(Purgify)]\n#[purgify(bound = \"\", drop(x))]\npub struct D1;\n";
    want.push(messages::DROP_ARGS.to_string());
    want.push(messages::DROP_ARGS.to_string());
    check("misuse_purgify", &source, &want);
}

#[test]
fn purgify_on_drop_refuses_every_misuse() {
    let (mut source, want) = misuse_crate("PurgifyOnDrop");
    // The type's own options are not this derive's: no message.
    source += "#[derive(PurgifyOnDrop)]\n#[purgify(drop = false, skp)]\npub struct D0;\n";
    check("misuse_on_drop", &source, &want);
}
