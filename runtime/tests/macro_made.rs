//! Types that `macro_rules!` makes, with the real compiler: every kind of
//! fragment in every position the compiler takes it, substituted once
//! (`direct`) and forwarded through a second macro that matches it again
//! (`forwarded`), with both derives, and which fields each one wipes.

mod common;

use common::{wiped_by, Probe};
use purgify::Purgify;
#[cfg(feature = "derive")]
use purgify::PurgifyOnDrop;
#[cfg(not(feature = "derive"))]
use purgify_derive::{Purgify, PurgifyOnDrop};

// Each group of positions has a macro that makes types from fragments,
// and a `_forwarded` one that matches the same fragments and hands them on
// to it.

// Lifetimes: parameters, their bounds, `for<...>`, where clauses, field types.
macro_rules! lifetimes {
    ($name:ident, $v:vis, $l:lifetime, $m:lifetime, $h:lifetime, $f:ident) => {
        #[derive(Purgify, PurgifyOnDrop)]
        $v struct $name<$l, $m: $l, F: for<$h> Fn(&$h u8) -> u8>
        where
            $l: $m,
            'static: $l,
            for<$h> F: Fn(&$h u8) -> u8,
        {
            $v $f: &$l mut Probe,
            b: &$m mut Probe,
            #[purgify(skip)]
            c: F,
        }
    };
}
macro_rules! lifetimes_forwarded {
    ($name:ident, $v:vis, $l:lifetime, $m:lifetime, $h:lifetime, $f:ident) => {
        lifetimes!($name, $v, $l, $m, $h, $f);
    };
}
lifetimes!(Lifetimes, pub, 'a, 'b, 'h, a);
lifetimes_forwarded!(LifetimesForwarded, pub(crate), 'x, 'y, 'h, a);

// Type parameters named by `$i`, bounds from `$p` (also `?$q`) and from an
// identifier with arguments (`$tr<u8>`), defaults, where clauses and field
// types from `$t`, a type macro named by `$m`; bound inference through them.
macro_rules! types {
    ($name:ident, $v:vis, $i:ident, $t:ty, $p:path, $q:path, $f:ident, $pat:pat, $tr:ident, $m:ident) => {
        #[derive(Purgify, PurgifyOnDrop)]
        $v struct $name<$i: $p, S: ?$q, T = $t, W: $tr<u8> = u8>
        where
            $t: $p,
            $i: Default,
        {
            $v $f: $i,
            b: $t,
            c: [$t; 2],
            d: ($t, $i),
            #[purgify(skip)]
            e: Box<S>,
            #[purgify(skip)]
            f: fn($pat: $t) -> $t,
            #[purgify(skip)]
            g: Option<T>,
            #[purgify(skip)]
            h: Option<W>,
            i: $m!(),
        }
    };
}
macro_rules! types_forwarded {
    ($name:ident, $v:vis, $i:ident, $t:ty, $p:path, $q:path, $f:ident, $pat:pat, $tr:ident, $m:ident) => {
        types!($name, $v, $i, $t, $p, $q, $f, $pat, $tr, $m);
    };
}
macro_rules! probe_type {
    () => {
        Probe
    };
}
types!(Types, pub, P, Probe, purgify::Purgify, Sized, a, x, PartialEq, probe_type);
types_forwarded!(TypesForwarded, , Q, Probe, ::purgify::Purgify, core::marker::Sized, a, _, PartialEq, probe_type);

// Const parameters: type from `$t`, defaults from `$e`, `$lit` and `$b`;
// array lengths from the same fragments.
macro_rules! consts {
    ($name:ident, $t:ty, $d:expr, $e:expr, $lit:literal, $b:block) => {
        #[derive(Purgify, PurgifyOnDrop)]
        pub struct $name<const N: $t = $d, const M: usize = $lit, const O: usize = $b> {
            a: [Probe; N],
            b: [Probe; $e],
            c: [Probe; $lit],
            d: [Probe; $b],
            e: [Probe; M],
            #[purgify(skip)]
            f: [Probe; O],
        }
    };
}
macro_rules! consts_forwarded {
    ($name:ident, $t:ty, $d:expr, $e:expr, $lit:literal, $b:block) => {
        consts!($name, $t, $d, $e, $lit, $b);
    };
}
consts!(Consts, usize, 1, 2 - 1, 1, { 1 });
consts_forwarded!(ConstsForwarded, usize, 1, 2 - 1, 1, { 1 });

// Attributes: `#[$m]`, `#[$p(skip)]`, items of `#[purgify(...)]` from
// `$m` and `$i`, and `$lit` values of other attributes.
macro_rules! attributes {
    ($name:ident, $skip:meta, $purgify:path, $item:meta, $word:ident, $bound:meta, $doc:literal) => {
        #[derive(Purgify, PurgifyOnDrop)]
        #[purgify($bound)]
        #[doc = $doc]
        pub struct $name<T: Purgify> {
            #[$skip]
            a: Probe,
            #[$purgify(skip)]
            b: Probe,
            #[purgify($item)]
            c: Probe,
            #[purgify($word)]
            d: Probe,
            #[doc = $doc]
            e: Vec<T>,
        }
    };
}
macro_rules! attributes_forwarded {
    ($name:ident, $skip:meta, $purgify:path, $item:meta, $word:ident, $bound:meta, $doc:literal) => {
        attributes!($name, $skip, $purgify, $item, $word, $bound, $doc);
    };
}
attributes!(Attributes, purgify(skip), purgify, skip, skip, bound = "T: Purgify", "made");
attributes_forwarded!(
    AttributesForwarded,
    purgify(skip),
    purgify,
    skip,
    skip,
    bound = "T: Purgify",
    "made"
);

// Enums: variant names, field names, skip markers from `$m`, visibility of
// a tuple struct's fields; discriminants from `$e` and `$lit`.
macro_rules! variants {
    ($name:ident, $tuple:ident, $v:vis, $a:ident, $b:ident, $c:ident, $x:ident, $skip:meta) => {
        #[derive(Purgify, PurgifyOnDrop)]
        pub enum $name {
            $a(Probe, #[$skip] Probe),
            $b { $x: Probe, #[$skip] y: Probe },
            #[$skip]
            $c(Probe),
        }
        #[derive(Purgify, PurgifyOnDrop)]
        pub struct $tuple($v Probe, #[$skip] $v Probe);
    };
}
macro_rules! variants_forwarded {
    ($name:ident, $tuple:ident, $v:vis, $a:ident, $b:ident, $c:ident, $x:ident, $skip:meta) => {
        variants!($name, $tuple, $v, $a, $b, $c, $x, $skip);
    };
}
variants!(Variants, Tuple, pub, A, B, C, x, purgify(skip));
variants_forwarded!(VariantsForwarded, TupleForwarded, , A, B, C, x, purgify(skip));

macro_rules! discriminants {
    ($name:ident, $on_drop:ident, $a:ident, $e:expr, $lit:literal) => {
        #[derive(Purgify, Debug, PartialEq, Clone, Copy)]
        pub enum $name {
            $a = $e,
            Second = $lit,
            Third,
        }
        #[derive(PurgifyOnDrop)]
        pub enum $on_drop {
            $a = $e,
            Second = $lit,
        }
    };
}
macro_rules! discriminants_forwarded {
    ($name:ident, $on_drop:ident, $a:ident, $e:expr, $lit:literal) => {
        discriminants!($name, $on_drop, $a, $e, $lit);
    };
}
discriminants!(Discriminants, DiscriminantsOnDrop, First, 1 + 1, 7);
discriminants_forwarded!(DiscriminantsForwarded, DiscriminantsOnDropForwarded, First, 1 + 1, 7);

// What the impls copy (bounds, where clauses) with fragments inside groups:
// an expression keeps its precedence there (`$e * 2` with `$e = 1 + 1` is
// 4), and `$crate` still names this crate.
pub trait Len4 {}
impl Len4 for [u8; 4] {}
pub trait Arr<const N: usize> {}
impl Arr<4> for Probe {}

macro_rules! copied {
    ($name:ident, $e:expr, $b:block) => {
        #[derive(Purgify, PurgifyOnDrop)]
        pub struct $name<T: Purgify + $crate::Arr<{ $e * 2 }>>
        where
            [u8; $e * 2]: $crate::Len4,
            [u8; $b * 2]: Len4,
        {
            a: T,
            b: [Probe; $e * 2],
        }
    };
}
macro_rules! copied_forwarded {
    ($name:ident, $e:expr, $b:block) => {
        copied!($name, $e, $b);
    };
}
copied!(Copied, 1 + 1, { 1 + 1 });
copied_forwarded!(CopiedForwarded, 1 + 1, { 1 + 1 });

fn wipe<T: Purgify>(value: &mut T) -> Vec<&'static str> {
    wiped_by(|| value.purgify())
}

fn probes<const N: usize>(name: &'static str) -> [Probe; N] {
    [(); N].map(|_| Probe(name))
}

#[test]
fn lifetimes_and_their_bounds() {
    fn id(x: &u8) -> u8 {
        *x
    }
    macro_rules! check {
        ($name:ident) => {{
            let (mut a, mut b) = (Probe("a"), Probe("b"));
            let mut k = $name { a: &mut a, b: &mut b, c: id };
            assert_eq!(wipe(&mut k), ["a", "b"]);
            assert_eq!(wiped_by(|| drop(k)), ["a", "b"]);
        }};
    }
    check!(Lifetimes);
    check!(LifetimesForwarded);
}

#[test]
fn type_parameters_bounds_and_field_types() {
    fn f(x: Probe) -> Probe {
        x
    }
    macro_rules! check {
        ($name:ident, $boxed:expr) => {{
            let expected = ["a", "b", "c", "c", "d0", "d1", "i"];
            let mut t = $name {
                a: Probe("a"),
                b: Probe("b"),
                c: probes("c"),
                d: (Probe("d0"), Probe("d1")),
                e: $boxed,
                f,
                g: None::<Probe>,
                h: None::<u8>,
                i: Probe("i"),
            };
            assert_eq!(wipe(&mut t), expected);
            assert_eq!(wiped_by(|| drop(t)), expected);
        }};
    }
    check!(Types, Box::new(0u8));
    check!(TypesForwarded, Box::<str>::from(""));
}

#[test]
fn const_parameters_and_array_lengths() {
    macro_rules! check {
        ($name:ident) => {{
            let mut c: $name = $name {
                a: probes("a"),
                b: probes("b"),
                c: probes("c"),
                d: probes("d"),
                e: probes("e"),
                f: probes("f"),
            };
            assert_eq!(wipe(&mut c), ["a", "b", "c", "d", "e"]);
            assert_eq!(wiped_by(|| drop(c)), ["a", "b", "c", "d", "e"]);
        }};
    }
    check!(Consts);
    check!(ConstsForwarded);
}

#[test]
fn fragments_in_copied_bounds_keep_their_meaning() {
    macro_rules! check {
        ($name:ident) => {{
            let expected = ["a", "b", "b", "b", "b"];
            let mut c = $name { a: Probe("a"), b: probes("b") };
            assert_eq!(wipe(&mut c), expected);
            assert_eq!(wiped_by(|| drop(c)), expected);
        }};
    }
    check!(Copied);
    check!(CopiedForwarded);
}

#[test]
fn attributes_read_through_fragments() {
    macro_rules! check {
        ($name:ident) => {{
            let mut v = $name {
                a: Probe("a"),
                b: Probe("b"),
                c: Probe("c"),
                d: Probe("d"),
                e: vec![Probe("e")],
            };
            assert_eq!(wipe(&mut v), ["e"]);
            // `purgify()` emptied the vector.
            assert!(wiped_by(|| drop(v)).is_empty());
        }};
    }
    check!(Attributes);
    check!(AttributesForwarded);
}

#[test]
fn variants_fields_and_discriminants() {
    type Make = fn() -> (Variants, VariantsForwarded);
    let cases: [(Make, &[&str]); 3] = [
        (
            || (Variants::A(Probe("a"), Probe("kept")), VariantsForwarded::A(Probe("a"), Probe("kept"))),
            &["a"],
        ),
        (
            || {
                (
                    Variants::B { x: Probe("x"), y: Probe("kept") },
                    VariantsForwarded::B { x: Probe("x"), y: Probe("kept") },
                )
            },
            &["x"],
        ),
        (|| (Variants::C(Probe("kept")), VariantsForwarded::C(Probe("kept"))), &[]),
    ];
    for (make, expected) in cases {
        let (mut direct, mut forwarded) = make();
        assert_eq!(wipe(&mut direct), expected);
        assert_eq!(wipe(&mut forwarded), expected);
        assert_eq!(wiped_by(|| drop(direct)), expected);
        assert_eq!(wiped_by(|| drop(forwarded)), expected);
    }
    let mut t = Tuple(Probe("0"), Probe("1"));
    assert_eq!(wipe(&mut t), ["0"]);
    assert_eq!(wiped_by(|| drop(t)), ["0"]);
    let mut t = TupleForwarded(Probe("0"), Probe("1"));
    assert_eq!(wipe(&mut t), ["0"]);
    assert_eq!(wiped_by(|| drop(t)), ["0"]);

    for (d, value) in [
        (Discriminants::First, 2),
        (Discriminants::Second, 7),
        (Discriminants::Third, 8),
    ] {
        let mut wiped = d;
        wiped.purgify();
        assert_eq!((wiped, wiped as u8), (d, value));
    }
    let mut d = DiscriminantsForwarded::First;
    d.purgify();
    assert_eq!(d as u8, 2);
    assert!(wiped_by(|| drop(DiscriminantsOnDrop::Second)).is_empty());
    assert!(wiped_by(|| drop(DiscriminantsOnDropForwarded::First)).is_empty());
}
