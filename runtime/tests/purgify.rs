//! `#[derive(Purgify)]` with the real compiler: what compiles, which fields
//! `purgify()` wipes, and the bounds it infers.

mod common;

use common::{wiped_by, Probe};
use purgify::Purgify;
// With the `derive` feature, `purgify::Purgify` is the derive as well.
#[cfg(not(feature = "derive"))]
use purgify_derive::Purgify;
use std::marker::PhantomData;

#[derive(Purgify, Debug, PartialEq)]
struct Account {
    key: [u8; 4],
    counter: u64,
    active: bool,
    initial: char,
    #[purgify(skip)]
    id: u32,
    name: String,
    history: Vec<u16>,
    maybe: Option<Box<u8>>,
}

#[test]
fn named_fields_are_wiped_in_place_except_skipped_ones() {
    let mut a = Account {
        key: [1, 2, 3, 4],
        counter: 99,
        active: true,
        initial: 'k',
        id: 7,
        name: "alice".into(),
        history: vec![5, 6],
        maybe: Some(Box::new(3)),
    };
    a.purgify();
    let expected = Account {
        key: [0; 4],
        counter: 0,
        active: false,
        initial: '\0',
        id: 7,
        name: String::new(),
        history: Vec::new(),
        maybe: None,
    };
    assert_eq!(a, expected);
}

#[derive(Purgify, Debug, PartialEq)]
struct Pair(u32, #[purgify(skip)] u32, i8);

#[derive(Purgify, Debug, PartialEq)]
struct Unit;

#[derive(Purgify, Debug, PartialEq)]
struct EmptyBraces {}

#[derive(Purgify, Debug, PartialEq)]
struct EmptyParens();

#[test]
fn tuple_and_fieldless_structs() {
    let mut p = Pair(1, 2, -3);
    p.purgify();
    assert_eq!(p, Pair(0, 2, 0));
    let (mut u, mut b, mut e) = (Unit, EmptyBraces {}, EmptyParens());
    u.purgify();
    b.purgify();
    e.purgify();
    assert_eq!((u, b, e), (Unit, EmptyBraces {}, EmptyParens()));
}

#[derive(Purgify, Debug, PartialEq)]
enum Message {
    Empty,
    Pair(u8, #[purgify(skip)] u8),
    Named {
        a: u16,
        #[purgify(skip)]
        b: u16,
    },
    #[purgify(skip)]
    Public(u32),
    NoFields {},
}

#[test]
fn enums_wipe_the_variant_held_unless_skipped() {
    let cases = [
        (Message::Empty, Message::Empty),
        (Message::Pair(1, 2), Message::Pair(0, 2)),
        (Message::Named { a: 3, b: 4 }, Message::Named { a: 0, b: 4 }),
        (Message::Public(5), Message::Public(5)),
        (Message::NoFields {}, Message::NoFields {}),
    ];
    for (mut value, expected) in cases {
        value.purgify();
        assert_eq!(value, expected);
    }
}

/// `A` and `B` get `Purgify` bounds inferred from `[A; N]` and `B`; `C` is
/// only used inside `PhantomData`, so it needs none.
#[derive(Purgify)]
struct Inferred<'a, A, B, C, const N: usize, D = u8>
where
    C: Copy,
{
    b: B,
    a: [A; N],
    d: D,
    phantom: PhantomData<C>,
    #[purgify(skip)]
    label: &'a str,
}

/// Neither `T` nor a bound that would be inferred: `Vec<T>` needs the
/// user's bound.
#[derive(Purgify)]
#[purgify(bound = "T: Purgify")]
struct Explicit<T> {
    items: Vec<T>,
}

/// A field type that is not `Purgify` at all, skipped: no bound is needed.
struct Opaque;

#[derive(Purgify)]
struct WithOpaque<T> {
    #[purgify(skip)]
    opaque: T,
    wiped: u8,
}

fn wipe<T: Purgify>(value: &mut T) {
    value.purgify();
}

#[test]
fn generic_types_get_their_bounds() {
    let label = String::from("kept");
    let mut i: Inferred<'_, Probe, Probe, NotPurgify, 2> = Inferred {
        b: Probe("b"),
        a: [Probe("a0"), Probe("a1")],
        d: 9,
        phantom: PhantomData,
        label: &label,
    };
    assert_eq!(wiped_by(|| wipe(&mut i)), ["b", "a0", "a1"]);
    assert_eq!((i.d, i.label), (0, "kept"));

    let mut e = Explicit {
        items: vec![Probe("x"), Probe("y")],
    };
    assert_eq!(wiped_by(|| wipe(&mut e)), ["x", "y"]);
    assert!(e.items.is_empty());

    let mut w = WithOpaque {
        opaque: Opaque,
        wiped: 4,
    };
    wipe(&mut w);
    assert_eq!(w.wiped, 0);
}

#[derive(Clone, Copy)]
struct NotPurgify;

/// The deprecated `drop` option adds a `Drop` that wipes.
#[derive(Purgify)]
#[purgify(drop)]
struct WipedOnDrop {
    probe: Probe,
    #[purgify(skip)]
    kept: Probe,
}

#[test]
fn drop_option_wipes_on_drop() {
    let wiped = wiped_by(|| {
        drop(WipedOnDrop {
            probe: Probe("probe"),
            kept: Probe("kept"),
        })
    });
    assert_eq!(wiped, ["probe"]);
}

macro_rules! with_type {
    ($name:ident, $t:ty) => {
        #[derive(Purgify)]
        struct $name<T> {
            fixed: $t,
            generic: T,
        }
    };
}

with_type!(FromMacro, [u32; 3]);

#[test]
fn field_types_from_a_macro_fragment() {
    let mut m = FromMacro {
        fixed: [1, 2, 3],
        generic: Probe("generic"),
    };
    assert_eq!(wiped_by(|| wipe(&mut m)), ["generic"]);
    assert_eq!(m.fixed, [0, 0, 0]);
}
