//! Fields that borrow, with the real compiler. The rule: a holder wipes
//! through a `&mut T` field whose `T: Purgify` (the lender finds its value
//! wiped), and leaves alone one whose `T` only wipes itself on drop (its
//! owner's drop wipes it). Shared `&T` fields cannot be wiped: they must be
//! skipped (see `rejected_fields.rs`).

mod common;

use common::{wiped_by, Probe};
use purgify::Purgify;
use purgify_derive::{Purgify, PurgifyOnDrop};

#[derive(PurgifyOnDrop)]
struct SelfWiping {
    p: Probe,
}

#[derive(Purgify, PurgifyOnDrop)]
struct Both {
    p: Probe,
}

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
