//! Type definitions with syntax newer than stable Rust, in the positions a
//! derive input holds it, built with the real compiler: both expansions
//! compile beside them without a warning. The forms need unstable features,
//! which the test crate enables (the derive itself builds as always).

mod support;

use support::{build_crate_with, skip, toolchain_minor};

/// (unstable feature, items): each type derives both macros.
const CASES: &[(&str, &str)] = &[
    (
        "pin_ergonomics",
        "#[derive(Purgify, PurgifyOnDrop)]
        pub struct Pinned<'a> {
            #[purgify(skip)] pub a: &'a pin mut u8,
            #[purgify(skip)] pub b: &'a pin const u8,
            pub c: u8,
        }
        #[derive(Purgify, PurgifyOnDrop)]
        pub struct PinBorrow { pub a: [u8; { let x = 1u8; let _y = &pin const x; 1 }] }",
    ),
    (
        "super_let",
        "#[derive(Purgify, PurgifyOnDrop)]
        pub struct SuperLet { pub a: [u8; { super let x = 1; x }] }",
    ),
    (
        "guard_patterns",
        "// Guards are not yet seen by the exhaustiveness check.
        #[derive(Purgify, PurgifyOnDrop)]
        #[allow(unreachable_patterns)]
        pub struct Guards { pub a: [u8; match (1u8, 2u8) { (x if x > 0, _) => x as usize, _ => 2 }] }",
    ),
    (
        "postfix_match",
        "#[derive(Purgify, PurgifyOnDrop)]
        pub struct PostfixMatch { pub a: [u8; 1u8.match { 1 => 2, _ => 3 }] }",
    ),
    (
        "const_trait_impl",
        "#[derive(Purgify, PurgifyOnDrop)]
        pub struct BlockItems {
            pub a: [u8; { pub const trait T {} pub(crate) const fn g() -> usize { 2 } g() }],
        }",
    ),
    (
        "default_field_values",
        "#[derive(Purgify, PurgifyOnDrop)]
        pub struct Defaults {
            pub a: u8 = g::<u8, u16>(),
            pub b: u8 = { let _f = |a: u8, _b: u8| a; 2 },
            #[purgify(skip)] pub c: [u8; 2] = [1, 2],
        }
        const fn g<A, B>() -> u8 { 1 }",
    ),
    (
        "fn_delegation",
        "#[derive(Purgify, PurgifyOnDrop)]
        pub struct Delegation {
            pub a: [u8; { mod m { pub fn f() -> usize { 1 } } reuse m::f as g; 1 }],
        }",
    ),
    // Stable forms that only the newer parser reads as they are.
    (
        "",
        "#[doc = concat!(\"a \", \"type\")]
        #[derive(Purgify, PurgifyOnDrop)]
        pub struct DocValues { #[doc = concat!(\"a \", \"field\")] pub a: u8 }
        #[derive(Purgify, PurgifyOnDrop)]
        #[repr(isize)]
        pub enum Discriminants { A = f::<u8, u16>(), B(u8) }
        const fn f<A, B>() -> isize { 1 }",
    ),
];

const WIPE_ALL: &str = "
pub fn wipe_all(p: &mut PostfixMatch, d: &mut Discriminants, s: &mut SuperLet, g: &mut Guards) {
    p.purgify();
    d.purgify();
    s.purgify();
    g.purgify();
}
";

#[test]
fn newer_syntax_expands_and_compiles() {
    let minor = toolchain_minor();
    // The features as the cases use them are those of Rust 1.95.
    if minor < 95 {
        skip(
            "newer syntax",
            &format!("needs Rust 1.95, the toolchain is 1.{}", minor),
        );
        return;
    }
    let features: Vec<&str> = CASES
        .iter()
        .map(|c| c.0)
        .filter(|f| !f.is_empty())
        .collect();
    // The items inside array lengths are never used: dead code.
    let mut source = format!(
        "#![feature({})]\n#![deny(warnings)]\n#![allow(incomplete_features, dead_code)]\n\n\
         use purgify::Purgify;\nuse purgify_derive::{{Purgify, PurgifyOnDrop}};\n",
        features.join(", ")
    );
    for (_, items) in CASES {
        source.push('\n');
        source.push_str(items);
        source.push('\n');
    }
    source.push_str(WIPE_ALL);
    let build = build_crate_with("newer_syntax", "2024", &source, true);
    assert!(
        build.success && !build.stderr.contains("warning"),
        "{}\n--- source\n{}",
        build.stderr,
        source
    );
}
