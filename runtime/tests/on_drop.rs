//! `#[derive(PurgifyOnDrop)]` with the real compiler: what compiles, and
//! which fields a drop wipes.

mod common;

use common::{wiped_by, Probe};
use purgify::Purgify;
// With the `derive` feature, `purgify` has the derives as well.
#[cfg(feature = "derive")]
use purgify::PurgifyOnDrop;
#[cfg(not(feature = "derive"))]
use purgify_derive::{Purgify, PurgifyOnDrop};

#[derive(PurgifyOnDrop)]
struct Named {
    a: Probe,
    #[purgify(skip)]
    b: Probe,
    c: Probe,
}

#[derive(PurgifyOnDrop)]
struct Tuple(Probe, #[purgify(skip)] Probe, Probe);

#[derive(PurgifyOnDrop)]
struct Unit;

#[derive(PurgifyOnDrop)]
struct EmptyBraces {}

#[derive(PurgifyOnDrop)]
struct EmptyParens();

#[derive(PurgifyOnDrop)]
struct AllSkipped(#[purgify(skip)] Probe, #[purgify(skip)] Probe);

#[test]
fn structs_wipe_every_field_not_skipped_in_declaration_order() {
    let none: Vec<&str> = Vec::new();
    type MakeAndDrop = Box<dyn FnOnce()>;
    let cases: Vec<(MakeAndDrop, Vec<&str>)> = vec![
        (
            Box::new(|| {
                drop(Named {
                    a: Probe("a"),
                    b: Probe("b"),
                    c: Probe("c"),
                })
            }),
            vec!["a", "c"],
        ),
        (
            Box::new(|| drop(Tuple(Probe("0"), Probe("1"), Probe("2")))),
            vec!["0", "2"],
        ),
        (
            Box::new(|| drop(AllSkipped(Probe("0"), Probe("1")))),
            none.clone(),
        ),
        (Box::new(|| drop(Unit)), none.clone()),
        (Box::new(|| drop(EmptyBraces {})), none.clone()),
        (Box::new(|| drop(EmptyParens())), none),
    ];
    for (i, (make_and_drop, expected)) in cases.into_iter().enumerate() {
        assert_eq!(wiped_by(make_and_drop), expected, "case {}", i);
    }
}

// Skipped variants' fields are never read: nothing binds them.
#[allow(dead_code)]
#[derive(PurgifyOnDrop)]
enum Shapes {
    Unit,
    Tuple(Probe, #[purgify(skip)] Probe, Probe),
    Named {
        x: Probe,
        #[purgify(skip)]
        y: Probe,
        z: Probe,
    },
    EmptyTuple(),
    EmptyNamed {},
    #[purgify(skip)]
    Skipped(Probe, Probe),
    FieldsSkipped(#[purgify(skip)] Probe),
}

#[derive(PurgifyOnDrop)]
enum Empty {}

#[allow(dead_code)]
#[derive(PurgifyOnDrop)]
enum EverySkipped {
    #[purgify(skip)]
    A(Probe),
    #[purgify(skip)]
    B,
}

#[test]
fn enums_wipe_the_fields_of_the_variant_held() {
    let cases: Vec<(Shapes, Vec<&str>)> = vec![
        (Shapes::Unit, vec![]),
        (
            Shapes::Tuple(Probe("t0"), Probe("t1"), Probe("t2")),
            vec!["t0", "t2"],
        ),
        (
            Shapes::Named {
                x: Probe("x"),
                y: Probe("y"),
                z: Probe("z"),
            },
            vec!["x", "z"],
        ),
        (Shapes::EmptyTuple(), vec![]),
        (Shapes::EmptyNamed {}, vec![]),
        (Shapes::Skipped(Probe("s0"), Probe("s1")), vec![]),
        (Shapes::FieldsSkipped(Probe("f")), vec![]),
    ];
    for (value, expected) in cases {
        assert_eq!(wiped_by(|| drop(value)), expected);
    }
    assert!(wiped_by(|| drop(EverySkipped::A(Probe("a")))).is_empty());
    assert!(wiped_by(|| drop(EverySkipped::B)).is_empty());
    let _: Option<Empty> = None;
}

/// Parameters of every kind, a default, inline bounds and a where clause.
#[derive(PurgifyOnDrop)]
struct Generic<'a, T: Purgify, const N: usize, U = Probe>
where
    U: Purgify + Default,
{
    items: [T; N],
    extra: U,
    #[purgify(skip)]
    label: &'a str,
}

#[derive(PurgifyOnDrop)]
struct WhereOnly<T>
where
    T: Purgify,
{
    inner: T,
}

#[derive(PurgifyOnDrop)]
enum GenericEnum<'a, T>
where
    T: Purgify + 'a,
{
    Borrowed(#[purgify(skip)] &'a T),
    Owned(T),
}

#[test]
fn generic_types_keep_their_own_bounds() {
    let label = String::from("label");
    let wiped = wiped_by(|| {
        let g: Generic<'_, Probe, 2> = Generic {
            items: [Probe("i0"), Probe("i1")],
            extra: Probe("extra"),
            label: &label,
        };
        assert_eq!(g.label, "label");
        drop(g);
    });
    assert_eq!(wiped, ["i0", "i1", "extra"]);
    assert_eq!(
        wiped_by(|| drop(WhereOnly {
            inner: (Probe("p"), Probe("q"))
        })),
        ["p", "q"]
    );

    let shared = Probe("shared");
    assert!(wiped_by(|| drop(GenericEnum::Borrowed(&shared))).is_empty());
    assert_eq!(
        wiped_by(|| drop(GenericEnum::<Probe>::Owned(Probe("owned")))),
        ["owned"]
    );
}

macro_rules! wiped_struct {
    ($name:ident { $($field:ident : $t:ty),* $(,)? }) => {
        #[derive(PurgifyOnDrop)]
        struct $name { $($field: $t),* }
    };
}

wiped_struct!(FromMacro { first: Probe, pair: (Probe, Probe), boxed: Box<Probe> });

#[test]
fn field_types_from_a_macro_fragment() {
    let wiped = wiped_by(|| {
        drop(FromMacro {
            first: Probe("first"),
            pair: (Probe("p0"), Probe("p1")),
            boxed: Box::new(Probe("boxed")),
        })
    });
    assert_eq!(wiped, ["first", "p0", "p1", "boxed"]);
}

#[derive(PurgifyOnDrop)]
struct r#Names {
    r#type: Probe,
    r#match: Probe,
    größe: Probe,
}

#[test]
fn raw_and_unicode_field_names() {
    let wiped = wiped_by(|| {
        drop(r#Names {
            r#type: Probe("type"),
            r#match: Probe("match"),
            größe: Probe("größe"),
        })
    });
    assert_eq!(wiped, ["type", "match", "größe"]);
}

/// Wipes itself when dropped, and cannot be wiped otherwise.
#[derive(PurgifyOnDrop)]
struct SelfWiping {
    p: Probe,
}

/// Both: can be wiped, and wipes itself when dropped.
#[derive(Purgify, PurgifyOnDrop)]
struct Both {
    p: Probe,
}

#[derive(PurgifyOnDrop)]
struct Outer {
    inner: SelfWiping,
    both: Both,
    own: Probe,
}

#[test]
fn fields_that_wipe_themselves_are_left_to_their_own_drop() {
    let wiped = wiped_by(|| {
        drop(Outer {
            inner: SelfWiping { p: Probe("inner") },
            both: Both { p: Probe("both") },
            own: Probe("own"),
        })
    });
    // Outer's drop wipes `both` (a `Purgify` type, even though it also wipes
    // itself) and `own`, but not `inner`; then the fields' own drops run.
    assert_eq!(wiped, ["both", "own", "inner", "both"]);
}

#[test]
fn containers_of_self_wiping_values_wipe_themselves() {
    fn wipes_on_drop<T: purgify::PurgifyOnDrop + ?Sized>() {}
    wipes_on_drop::<Box<SelfWiping>>();
    wipes_on_drop::<Option<SelfWiping>>();
    wipes_on_drop::<[SelfWiping; 3]>();
    wipes_on_drop::<[SelfWiping]>();
    wipes_on_drop::<Box<[Option<Box<SelfWiping>>]>>();

    #[derive(PurgifyOnDrop)]
    struct Holder {
        boxed: Box<SelfWiping>,
        maybe: Option<SelfWiping>,
        none: Option<Box<SelfWiping>>,
        array: [SelfWiping; 2],
        slice: Box<[SelfWiping]>,
        nested: Option<Box<[Box<SelfWiping>; 1]>>,
        // Also `Purgify`: wiped by the holder, then by its own drop.
        both: Option<Both>,
    }
    let wiped = wiped_by(|| {
        drop(Holder {
            boxed: Box::new(SelfWiping { p: Probe("boxed") }),
            maybe: Some(SelfWiping { p: Probe("maybe") }),
            none: None,
            array: [SelfWiping { p: Probe("a0") }, SelfWiping { p: Probe("a1") }],
            slice: vec![SelfWiping { p: Probe("s0") }, SelfWiping { p: Probe("s1") }]
                .into_boxed_slice(),
            nested: Some(Box::new([Box::new(SelfWiping { p: Probe("nested") })])),
            both: Some(Both { p: Probe("both") }),
        })
    });
    // The holder's drop wipes `both` (and `Option::purgify` drops it, which
    // wipes it again); the others wipe themselves as the fields are dropped.
    assert_eq!(
        wiped,
        ["both", "both", "boxed", "maybe", "a0", "a1", "s0", "s1", "nested"]
    );
}

#[test]
fn runtime_types_as_fields() {
    #[derive(PurgifyOnDrop)]
    struct Secrets {
        key: [u8; 32],
        text: String,
        bytes: Vec<u8>,
        maybe: Option<Box<[u64]>>,
        marker: std::marker::PhantomData<fn() -> u8>,
        probe: Probe,
    }
    let wiped = wiped_by(|| {
        drop(Secrets {
            key: [7; 32],
            text: "secret".into(),
            bytes: vec![1, 2, 3],
            maybe: Some(vec![9; 4].into_boxed_slice()),
            marker: std::marker::PhantomData,
            probe: Probe("last"),
        })
    });
    assert_eq!(wiped, ["last"]);
}

#[test]
fn runtime_wrappers_and_cells_as_fields() {
    use purgify::Purgified;
    use std::cell::{Cell, RefCell};
    #[derive(PurgifyOnDrop)]
    struct Holder {
        // `Purgify` and `PurgifyOnDrop`: the holder wipes it, then its own
        // drop does.
        wrapped: Purgified<Probe>,
        cell: RefCell<Probe>,
        counter: Cell<u32>,
        atomic: std::sync::atomic::AtomicU64,
        slot: std::mem::MaybeUninit<[u8; 8]>,
        borrowed: Option<&'static mut [u8]>,
    }
    let wiped = wiped_by(|| {
        drop(Holder {
            wrapped: Purgified::new(Probe("wrapped")),
            cell: RefCell::new(Probe("cell")),
            counter: Cell::new(3),
            atomic: 9.into(),
            slot: std::mem::MaybeUninit::new([1; 8]),
            borrowed: None,
        })
    });
    assert_eq!(wiped, ["wrapped", "cell", "wrapped"]);
}

/// Not wipeable: only allowed where no wipe reaches it.
#[allow(dead_code)]
struct Plain;

/// Doc comments, foreign attributes, visibilities and `cfg`s, as real
/// code has them.
#[derive(Debug, PurgifyOnDrop)]
#[allow(dead_code)]
pub(crate) struct Annotated<'a> {
    /// The secret.
    #[allow(unused)]
    pub secret: Probe,
    #[cfg(any())]
    removed_before_the_derive_sees_it: Plain,
    #[cfg_attr(all(), purgify(skip))]
    pub(crate) skipped_through_cfg_attr: Probe,
    pub(crate) r#ref: &'a mut Probe,
}

#[test]
fn attributes_and_cfgs_of_real_code() {
    let mut outside = Probe("behind a reference");
    let wiped = wiped_by(|| {
        drop(Annotated {
            secret: Probe("secret"),
            skipped_through_cfg_attr: Probe("skipped"),
            r#ref: &mut outside,
        })
    });
    // A `&mut` field is wiped through: lookup finds `Purgify` on the referent.
    assert_eq!(wiped, ["secret", "behind a reference"]);
}

// Fields that borrow. The rule: a holder wipes through a `&mut T` field
// whose `T: Purgify` (the lender finds its value wiped), and leaves alone one
// whose `T` only wipes itself on drop (its owner's drop wipes it). Shared
// `&T` fields cannot be wiped and must be skipped (`rejected_fields.rs`).

#[derive(PurgifyOnDrop)]
struct Holder<'a> {
    bytes: &'a mut [u8],
    probe: &'a mut Probe,
    self_wiping: &'a mut SelfWiping,
    boxed: &'a mut Box<SelfWiping>,
    both: &'a mut Both,
    #[purgify(skip)]
    skipped: &'a mut [u8],
}

#[derive(Purgify)]
struct WipedByHand<'a> {
    bytes: &'a mut [u8],
    #[purgify(skip)]
    skipped: &'a mut [u8],
}

#[test]
fn a_holder_wipes_through_mut_borrows_of_purgify_values_only() {
    let mut bytes = [7u8; 4];
    let mut kept = [9u8; 2];
    let mut probe = Probe("probe");
    let mut self_wiping = SelfWiping {
        p: Probe("self-wiping"),
    };
    let mut boxed = Box::new(SelfWiping { p: Probe("boxed") });
    let mut both = Both { p: Probe("both") };
    let wiped = wiped_by(|| {
        drop(Holder {
            bytes: &mut bytes,
            probe: &mut probe,
            self_wiping: &mut self_wiping,
            boxed: &mut boxed,
            both: &mut both,
            skipped: &mut kept,
        })
    });
    assert_eq!(wiped, ["probe", "both"]);
    assert_eq!((bytes, kept), ([0; 4], [9; 2]));
    // The values that only wipe themselves are wiped by their owner's drop.
    assert_eq!(
        wiped_by(|| drop((self_wiping, boxed, both))),
        ["self-wiping", "boxed", "both"]
    );

    let mut bytes = [5u8; 3];
    let mut kept = [6u8; 3];
    let mut by_hand = WipedByHand {
        bytes: &mut bytes,
        skipped: &mut kept,
    };
    by_hand.purgify();
    assert_eq!((bytes, kept), ([0; 3], [6; 3]));
}
