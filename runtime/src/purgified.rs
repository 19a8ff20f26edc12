//! `Purgified<T>`: a value of a type that is not the user's own, wiped when
//! it is dropped.

use core::fmt;
use core::ops::{Deref, DerefMut};

use crate::wipe::fence;
use crate::{Purgify, PurgifyOnDrop};

/// Holds a `T` and wipes it when dropped.
///
/// For values whose type cannot derive `PurgifyOnDrop` because it is not
/// yours: `Purgified<Vec<u8>>`, `Purgified<String>`, `Purgified<[u8; 32]>`,
/// `Purgified<Box<[u8]>>`. It derefs to the `T`, and is itself `Purgify`
/// and `PurgifyOnDrop`, so it can be a field of a derived type.
///
/// ```
/// use purgify::Purgified;
///
/// let mut key = Purgified::new([0u8; 32]);
/// key[..4].copy_from_slice(b"k3y!");
/// assert_eq!(&key[..4], b"k3y!");
/// assert_eq!(format!("{:?}", key), "Purgified(..)");
/// // Dropping `key` zeroes its 32 bytes where they lie.
/// ```
///
/// - `Debug` prints `Purgified(..)`, never the value.
/// - `Clone` clones the value into a new `Purgified`, which wipes its own
///   copy in turn.
/// - `PartialEq` and `Eq` exist where `T: AsRef<[u8]>` (byte arrays, byte
///   vectors and boxes, strings) and compare every byte whatever the first
///   difference, with volatile reads and no early exit, so that the time a
///   comparison takes does not tell how much of a guess was right. Only the
///   lengths are compared first: they are not secret. There is no
///   `PartialEq` for other `T`, whose own comparison may stop at the first
///   difference, nor `PartialOrd` or `Hash`, which cannot be made to take
///   the same time for every value.
/// - Moving a `Purgified` moves the `T`, which may leave a copy of an
///   inline value behind (see the crate's limits); a `T` that keeps its
///   bytes on the heap (`Vec`, `String`, `Box`) moves only its handle.
#[repr(transparent)]
pub struct Purgified<T: Purgify>(T);

impl<T: Purgify> Purgified<T> {
    /// Takes `value` over; it is wiped when the `Purgified` is dropped.
    #[inline]
    pub const fn new(value: T) -> Self {
        Purgified(value)
    }
}

impl<T: Purgify> Drop for Purgified<T> {
    #[inline]
    fn drop(&mut self) {
        self.0.purgify();
    }
}

impl<T: Purgify> Purgify for Purgified<T> {
    #[inline]
    fn purgify(&mut self) {
        self.0.purgify();
    }
}

impl<T: Purgify> PurgifyOnDrop for Purgified<T> {}

impl<T: Purgify> Deref for Purgified<T> {
    type Target = T;

    #[inline]
    fn deref(&self) -> &T {
        &self.0
    }
}

impl<T: Purgify> DerefMut for Purgified<T> {
    #[inline]
    fn deref_mut(&mut self) -> &mut T {
        &mut self.0
    }
}

impl<T: Purgify + AsRef<U>, U: ?Sized> AsRef<U> for Purgified<T> {
    #[inline]
    fn as_ref(&self) -> &U {
        self.0.as_ref()
    }
}

impl<T: Purgify + AsMut<U>, U: ?Sized> AsMut<U> for Purgified<T> {
    #[inline]
    fn as_mut(&mut self) -> &mut U {
        self.0.as_mut()
    }
}

impl<T: Purgify> From<T> for Purgified<T> {
    #[inline]
    fn from(value: T) -> Self {
        Purgified(value)
    }
}

impl<T: Purgify + Default> Default for Purgified<T> {
    #[inline]
    fn default() -> Self {
        Purgified(T::default())
    }
}

impl<T: Purgify + Clone> Clone for Purgified<T> {
    #[inline]
    fn clone(&self) -> Self {
        Purgified(self.0.clone())
    }
}

impl<T: Purgify> fmt::Debug for Purgified<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("Purgified(..)")
    }
}

/// Whether `a` and `b` hold the same bytes, reading every byte of both
/// whatever they hold. Lengths are compared first and are not hidden.
fn bytes_equal(a: &[u8], b: &[u8]) -> bool {
    if a.len() != b.len() {
        return false;
    }
    let mut diff = 0u8;
    for (x, y) in a.iter().zip(b) {
        // SAFETY: both are references to live bytes. Volatile reads may not
        // be skipped, so the loop cannot stop at the first difference.
        let (x, y) = unsafe { (core::ptr::read_volatile(x), core::ptr::read_volatile(y)) };
        diff |= x ^ y;
    }
    fence();
    // SAFETY: a local; read volatile so that the test is made once, on the
    // whole difference.
    unsafe { core::ptr::read_volatile(&diff) == 0 }
}

impl<T: Purgify + AsRef<[u8]>> PartialEq for Purgified<T> {
    fn eq(&self, other: &Self) -> bool {
        bytes_equal(self.0.as_ref(), other.0.as_ref())
    }
}

impl<T: Purgify + AsRef<[u8]>> Eq for Purgified<T> {}

#[cfg(test)]
mod tests {
    use super::*;
    use std::cell::Cell;
    use std::format;

    /// Counts the wipes of one value and its clones.
    #[derive(Clone)]
    struct Counted<'a>(&'a Cell<u32>, [u8; 2]);

    impl Purgify for Counted<'_> {
        fn purgify(&mut self) {
            self.0.set(self.0.get() + 1);
            self.1.purgify();
        }
    }

    impl AsRef<[u8]> for Counted<'_> {
        fn as_ref(&self) -> &[u8] {
            &self.1
        }
    }

    #[test]
    fn drops_and_clones_wipe_and_the_value_is_reachable() {
        let wipes = Cell::new(0);
        {
            let mut p = Purgified::new(Counted(&wipes, [1, 2]));
            p.1[0] = 5;
            let copy = p.clone();
            assert_eq!((p.as_ref(), copy.1), (&[5u8, 2][..], [5, 2]));
            let from: Purgified<Counted> = Counted(&wipes, [3, 4]).into();
            assert_eq!(AsRef::<[u8]>::as_ref(&from), &[3, 4]);
        }
        assert_eq!(wipes.get(), 3);

        let mut d: Purgified<[u8; 4]> = Default::default();
        d.as_mut()[0] = 9;
        d.purgify();
        assert_eq!(*d, [0; 4]);
        assert_eq!(
            format!("{:?}", Purgified::new([0x41u8; 3])),
            "Purgified(..)"
        );
    }

    #[test]
    fn equality_compares_lengths_and_every_byte() {
        let cases: [(&[u8], &[u8], bool); 6] = [
            (b"", b"", true),
            (b"key", b"key", true),
            (b"key", b"kez", false),
            (b"key", b"xey", false),
            (b"key", b"ke", false),
            (&[0, 0, 1], &[0, 0, 0], false),
        ];
        for (a, b, equal) in cases {
            let (a, b) = (Purgified::new(Bytes(a)), Purgified::new(Bytes(b)));
            assert_eq!(a == b, equal, "{:?} {:?}", a.0 .0, b.0 .0);
        }
    }

    /// A byte slice to compare; its wipe does nothing.
    struct Bytes<'a>(&'a [u8]);

    impl Purgify for Bytes<'_> {
        fn purgify(&mut self) {}
    }

    impl AsRef<[u8]> for Bytes<'_> {
        fn as_ref(&self) -> &[u8] {
            self.0
        }
    }
}
