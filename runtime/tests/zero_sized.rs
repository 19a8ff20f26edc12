//! Arrays and slices of zero-sized elements: nothing to wipe, however many
//! elements there are, so their wipe returns at once and computes no length
//! that could overflow.

use purgify::Purgify;
use std::sync::mpsc;
use std::thread;
use std::time::Duration;

/// A zero-sized element that fails the test if a wipe visits it.
#[derive(Clone, Copy)]
struct Untouchable;

impl Purgify for Untouchable {
    fn purgify(&mut self) {
        panic!("a zero-sized element was wiped one by one");
    }
}

#[test]
fn zero_sized_elements_are_never_visited() {
    let mut array = [Untouchable; usize::MAX];
    array.purgify();
    array[1..].purgify();
    // `<[T; N]>::purgify_slice`: 2 * usize::MAX elements in all.
    let mut nested = [[Untouchable; usize::MAX]; 2];
    nested.purgify();
    nested[..].purgify();
    Purgify::purgify_slice(&mut nested[..]);
    let mut empty: [[Untouchable; 0]; 3] = [[]; 3];
    empty.purgify();
}

/// `[(); usize::MAX]` and arrays of them are wiped at once: run on a thread
/// of its own so that a wipe that walks the elements fails the test rather
/// than hanging it.
#[test]
fn arrays_of_units_return_at_once() {
    let (done, wait) = mpsc::channel();
    thread::spawn(move || {
        let mut units = [(); usize::MAX];
        units.purgify();
        let mut nested = [[(); usize::MAX]; 3];
        nested.purgify();
        let mut tuple = ([(); usize::MAX], [[(); 2]; usize::MAX]);
        tuple.purgify();
        done.send(()).unwrap();
    });
    // A walk of usize::MAX elements takes years; returning takes no time.
    assert!(
        wait.recv_timeout(Duration::from_secs(60)).is_ok(),
        "a wipe of zero-sized elements did not return (or panicked)"
    );
}

/// Arrays of sized elements are still wiped whole, nested ones as one
/// slice of their elements.
#[test]
fn arrays_of_sized_elements_are_wiped_whole() {
    let mut nested = [[[0xA5u8; 3]; 4]; 5];
    nested.purgify();
    assert_eq!(nested, [[[0; 3]; 4]; 5]);
    let mut slice = [[7u32; 2]; 6];
    slice[2..5].purgify();
    assert_eq!(slice, [[7; 2], [7; 2], [0; 2], [0; 2], [0; 2], [7; 2]]);
}
