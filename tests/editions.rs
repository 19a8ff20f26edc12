//! The generated code compiles without a warning in every edition that the
//! derives may be used from.

mod support;

use support::{build_crate, skip, toolchain_minor};

const USER_CRATE: &str = r#"
#![deny(warnings, rust_2018_idioms, unused_qualifications)]
#![forbid(unsafe_code)]

use purgify::Purgify;
use purgify_derive::{Purgify, PurgifyOnDrop};

#[derive(Purgify, PurgifyOnDrop)]
pub struct Key<'a, T: Purgify, const N: usize, U = u8>
where
    T: Default,
    U: Purgify,
{
    pub bytes: [u8; N],
    pub inner: T,
    pub other: U,
    #[purgify(skip)]
    pub label: &'a str,
}

#[derive(Purgify)]
pub struct Inferred<A, B = u8> {
    pub b: B,
    pub a: [A; 2],
}

#[derive(Purgify, PurgifyOnDrop)]
pub enum Message {
    Empty,
    Pair(u8, #[purgify(skip)] u16),
    Named {
        x: u32,
        #[purgify(skip)]
        y: u8,
    },
    #[purgify(skip)]
    Public(u8),
    NoFields {},
    NoParens(),
}

#[derive(Purgify, PurgifyOnDrop)]
pub struct Unit;

#[derive(Purgify, PurgifyOnDrop)]
pub struct Tuple(pub u8, #[purgify(skip)] pub u8);

#[derive(Purgify, PurgifyOnDrop)]
pub struct EmptyBraces {}

#[derive(Purgify)]
#[purgify(drop)]
pub struct Dropping {
    pub a: u8,
    pub r#type: u16,
}

#[derive(Purgify)]
#[purgify(bound = "T: Purgify")]
pub struct Bounded<T> {
    pub items: Vec<T>,
}

#[derive(Purgify, PurgifyOnDrop)]
pub enum Never {}

macro_rules! wrapped {
    ($name:ident, $t:ty) => {
        #[derive(Purgify, PurgifyOnDrop)]
        pub struct $name(pub $t);
    };
}

wrapped!(Wrapped, [u64; 4]);

pub fn wipe_all(key: &mut Key<'_, u32, 8>, message: &mut Message) {
    key.purgify();
    message.purgify();
}
"#;

#[test]
fn generated_code_is_warning_free_in_every_edition() {
    let minor = toolchain_minor();
    let mut failures = Vec::new();
    // Each edition with the first toolchain that knows it.
    for (edition, since) in [("2018", 31), ("2021", 56), ("2024", 85)] {
        if minor < since {
            skip(
                &format!("edition {}", edition),
                &format!("needs Rust 1.{}, the toolchain is 1.{}", since, minor),
            );
            continue;
        }
        let build = build_crate(&format!("edition_{}", edition), edition, USER_CRATE);
        if !build.success || build.stderr.contains("warning") {
            failures.push(format!("--- edition {}\n{}", edition, build.stderr));
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
