//! Fields named like something in scope: a constant, a static, a unit struct
//! and unit variants brought in by `use Enum::*`, and raw and non-ASCII
//! names. Both derives bind every field whatever its name means where the
//! type stands, and wipe it: a pattern that named the field by itself would
//! match against the constant or variant and fall through to the catch-all.

#![allow(non_snake_case, non_upper_case_globals, dead_code)]

mod common;

use common::{wiped_by, Probe};
use purgify::Purgify;
#[cfg(feature = "derive")]
use purgify::PurgifyOnDrop;
#[cfg(not(feature = "derive"))]
use purgify_derive::{Purgify, PurgifyOnDrop};

const KEY_LEN: usize = 32;
static LIMIT: u8 = 3;
struct Marker;

#[derive(Debug, PartialEq)]
enum Level {
    Low,
    High,
}
use Level::*;

impl Purgify for Level {
    fn purgify(&mut self) {
        *self = Low;
    }
}

/// Each field has the type of what its name means in scope, so that a
/// pattern reading the name as that constant or variant would compile and
/// never match.
#[derive(Purgify, PurgifyOnDrop)]
struct Header {
    KEY_LEN: usize,
    High: Level,
    secret: [u8; 4],
    probe: Probe,
}

/// Names that, read in a pattern, would not compile (a static, a unit
/// struct of another type) or are keywords and non-ASCII.
#[derive(Purgify, PurgifyOnDrop)]
struct Names {
    LIMIT: Probe,
    Marker: Probe,
    KEY_LEN: Probe,
    Low: Probe,
    r#type: Probe,
    r#match: Probe,
    größe: Probe,
    名前: Probe,
    #[purgify(skip)]
    Skipped: Probe,
}

#[derive(Purgify, PurgifyOnDrop)]
enum Message {
    Keyed {
        KEY_LEN: usize,
        High: Level,
        probe: Probe,
    },
    Named {
        LIMIT: Probe,
        Marker: Probe,
        r#type: Probe,
        名前: Probe,
    },
    Unit,
}

fn header() -> Header {
    Header {
        KEY_LEN: 16,
        High: High,
        secret: [7; 4],
        probe: Probe("probe"),
    }
}

fn names() -> Names {
    Names {
        LIMIT: Probe("LIMIT"),
        Marker: Probe("Marker"),
        KEY_LEN: Probe("KEY_LEN"),
        Low: Probe("Low"),
        r#type: Probe("type"),
        r#match: Probe("match"),
        größe: Probe("größe"),
        名前: Probe("名前"),
        Skipped: Probe("Skipped"),
    }
}

const NAMES_WIPED: [&str; 8] = [
    "LIMIT", "Marker", "KEY_LEN", "Low", "type", "match", "größe", "名前",
];

#[test]
fn purgify_wipes_fields_named_like_a_constant_or_variant() {
    let mut h = header();
    let log = wiped_by(|| h.purgify());
    assert_eq!(log, ["probe"]);
    assert_eq!((h.KEY_LEN, &h.High, h.secret), (0, &Low, [0; 4]));

    let mut m = Message::Keyed {
        KEY_LEN: 16,
        High: High,
        probe: Probe("probe"),
    };
    let log = wiped_by(|| m.purgify());
    assert_eq!(log, ["probe"]);
    match &m {
        Message::Keyed {
            KEY_LEN: k,
            High: l,
            ..
        } => assert_eq!((*k, l), (0, &Low)),
        _ => unreachable!(),
    }
}

#[test]
fn every_shape_of_name_is_wiped_by_both_derives() {
    type Run = Box<dyn FnOnce()>;
    let cases: Vec<(&str, Run, Vec<&str>)> = vec![
        ("Header dropped", Box::new(|| drop(header())), vec!["probe"]),
        ("Names wiped", Box::new(|| names().purgify()), {
            // Wiped by `purgify()`, then again by the drop.
            let mut twice = NAMES_WIPED.to_vec();
            twice.extend_from_slice(&NAMES_WIPED);
            twice
        }),
        (
            "Names dropped",
            Box::new(|| drop(names())),
            NAMES_WIPED.to_vec(),
        ),
        (
            "Message::Named dropped",
            Box::new(|| {
                drop(Message::Named {
                    LIMIT: Probe("LIMIT"),
                    Marker: Probe("Marker"),
                    r#type: Probe("type"),
                    名前: Probe("名前"),
                })
            }),
            vec!["LIMIT", "Marker", "type", "名前"],
        ),
        (
            "Message::Keyed dropped",
            Box::new(|| {
                drop(Message::Keyed {
                    KEY_LEN: 16,
                    High: High,
                    probe: Probe("probe"),
                })
            }),
            vec!["probe"],
        ),
        (
            "Message::Unit dropped",
            Box::new(|| drop(Message::Unit)),
            vec![],
        ),
    ];
    for (what, run, expected) in cases {
        assert_eq!(wiped_by(run), expected, "{}", what);
    }
}
