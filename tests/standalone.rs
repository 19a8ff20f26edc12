//! Both derives with no crate but this one, as the package can test them:
//! `extern crate self as purgify` makes this test crate the `::purgify` that
//! the generated code names, with a stand-in for the runtime's traits whose
//! field type records each wipe. The runtime crate's own tests cover the real
//! wipes.

extern crate self as purgify;

use purgify_derive::{Purgify, PurgifyOnDrop};
use std::cell::RefCell;

pub trait Purgify {
    fn purgify(&mut self);
}

pub trait PurgifyOnDrop {}

pub mod __internal {
    use crate::{Purgify, PurgifyOnDrop};

    // The runtime's choice between the two traits: the receiver `&mut T` by
    // value first, then its autoref.
    pub trait AssertPurgify {
        fn purgify_or_on_drop(self);
    }
    impl<T: Purgify + ?Sized> AssertPurgify for &mut T {
        fn purgify_or_on_drop(self) {
            self.purgify();
        }
    }
    pub trait AssertPurgifyOnDrop {
        fn purgify_or_on_drop(self);
    }
    impl<T: PurgifyOnDrop + ?Sized> AssertPurgifyOnDrop for &&mut T {
        fn purgify_or_on_drop(self) {}
    }
}

thread_local! {
    static WIPED: RefCell<Vec<&'static str>> = RefCell::new(Vec::new());
}

/// A field that records its name when it is wiped.
struct Probe(&'static str);

impl Purgify for Probe {
    fn purgify(&mut self) {
        let name = self.0;
        WIPED.with(|w| w.borrow_mut().push(name));
    }
}

/// What `f` wiped, in order.
fn wiped_by<F: FnOnce()>(f: F) -> Vec<&'static str> {
    WIPED.with(|w| w.borrow_mut().clear());
    f();
    WIPED.with(|w| std::mem::take(&mut *w.borrow_mut()))
}

/// `purgify()` alone, without the drop of a type that also wipes on drop.
fn forget_after_purgify<T: Purgify>(mut value: T) {
    value.purgify();
    std::mem::forget(value);
}

#[derive(Purgify, PurgifyOnDrop)]
struct Named {
    a: Probe,
    #[purgify(skip)]
    b: Probe,
    c: Probe,
}

fn named() -> Named {
    Named {
        a: Probe("a"),
        b: Probe("b"),
        c: Probe("c"),
    }
}

#[derive(Purgify)]
struct Tuple<T>(T, #[purgify(skip)] Probe, Probe);

#[derive(Purgify, PurgifyOnDrop)]
enum Shapes {
    Pair(Probe, #[purgify(skip)] Probe),
    Fields {
        x: Probe,
    },
    #[purgify(skip)]
    #[allow(dead_code)] // no arm reads it
    Hidden(Probe),
    Unit,
}

/// Left to wipe itself when dropped: the holder's drop does not call it.
#[derive(PurgifyOnDrop)]
struct Inner {
    secret: Probe,
}

#[derive(PurgifyOnDrop)]
struct Outer {
    inner: Inner,
    own: Probe,
}

#[derive(Purgify)]
#[purgify(bound = "")]
struct NoBound<T> {
    #[purgify(skip)]
    label: T,
    value: Probe,
}

/// A case's name, the fields it must wipe in order, and what it runs.
type Case = (&'static str, Vec<&'static str>, Box<dyn FnOnce()>);

fn check(cases: Vec<Case>) {
    for (name, expected, run) in cases {
        assert_eq!(wiped_by(run), expected, "{}", name);
    }
}

#[test]
fn purgify_wipes_every_field_not_skipped() {
    check(vec![
        (
            "named",
            vec!["a", "c"],
            Box::new(|| forget_after_purgify(named())),
        ),
        (
            "tuple, inferred bound",
            vec!["0", "2"],
            Box::new(|| Tuple(Probe("0"), Probe("1"), Probe("2")).purgify()),
        ),
        (
            "enum tuple variant",
            vec!["p0"],
            Box::new(|| forget_after_purgify(Shapes::Pair(Probe("p0"), Probe("p1")))),
        ),
        (
            "enum named variant",
            vec!["x"],
            Box::new(|| forget_after_purgify(Shapes::Fields { x: Probe("x") })),
        ),
        (
            "skipped variant",
            vec![],
            Box::new(|| forget_after_purgify(Shapes::Hidden(Probe("h")))),
        ),
        (
            "unit variant",
            vec![],
            Box::new(|| forget_after_purgify(Shapes::Unit)),
        ),
        (
            "bound = \"\"",
            vec!["value"],
            Box::new(|| {
                NoBound {
                    label: "l",
                    value: Probe("value"),
                }
                .purgify()
            }),
        ),
    ]);
}

#[test]
fn drop_wipes_every_field_not_skipped() {
    check(vec![
        ("named", vec!["a", "c"], Box::new(|| drop(named()))),
        (
            "enum tuple variant",
            vec!["p0"],
            Box::new(|| drop(Shapes::Pair(Probe("p0"), Probe("p1")))),
        ),
        (
            "skipped variant",
            vec![],
            Box::new(|| drop(Shapes::Hidden(Probe("h")))),
        ),
        // The inner value wipes itself when it is dropped, after the holder.
        (
            "self-wiping field",
            vec!["own", "secret"],
            Box::new(|| {
                drop(Outer {
                    inner: Inner {
                        secret: Probe("secret"),
                    },
                    own: Probe("own"),
                })
            }),
        ),
    ]);
}
