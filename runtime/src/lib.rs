//! Wipe secrets in place, field by field.
//!
//! [`Purgify`] overwrites a value with zeros (or the type's nearest valid
//! equivalent: `false`, `'\0'`, empty collections) using writes the optimiser
//! may not remove. [`PurgifyOnDrop`] marks a type that wipes itself when it is
//! dropped. Both are usually derived with `purgify_derive`:
//!
//! ```
//! use purgify::Purgify;
//! use purgify_derive::{Purgify, PurgifyOnDrop};
//!
//! #[derive(Purgify, PurgifyOnDrop)]
//! struct Key {
//!     bytes: [u8; 32],
//!     #[purgify(skip)]
//!     id: u32,
//! }
//!
//! let mut key = Key { bytes: [7; 32], id: 1 };
//! key.purgify();
//! assert_eq!((key.bytes, key.id), ([0; 32], 1));
//! // Dropping `key` wipes `bytes` once more.
//! ```

#![no_std]

#[cfg(test)]
extern crate std;

extern crate alloc;

mod impls;

/// A value that can be wiped in place.
///
/// After `purgify` the value is still valid and may be used or dropped, but
/// holds no trace of its former contents that the type can reach.
pub trait Purgify {
    /// Overwrites the value in place with zeros, or with the nearest valid
    /// equivalent, in a way the optimiser keeps.
    fn purgify(&mut self);

    /// Wipes every element of `slice`; `<[Self]>::purgify` calls it. Types
    /// whose wiped value is all-zero bytes zero the whole slice at once, with
    /// one fence at the end.
    #[doc(hidden)]
    #[inline]
    fn purgify_slice(slice: &mut [Self])
    where
        Self: Sized,
    {
        for item in slice {
            item.purgify();
        }
    }
}

/// Marker: the type wipes itself when it is dropped.
///
/// `#[derive(PurgifyOnDrop)]` implements it together with a `Drop` that
/// wipes the fields. It is also implemented for `Box<T>`, `Option<T>`,
/// `[T; N]` and `[T]` whose `T: PurgifyOnDrop`, since dropping them drops `T`
/// where it lies. A field of a type that only implements this trait is left
/// to wipe itself when it is dropped.
pub trait PurgifyOnDrop {}

/// The derives, with the `derive` feature: `use purgify::Purgify;` then
/// names both the trait and the derive.
#[cfg(feature = "derive")]
pub use purgify_derive::{Purgify, PurgifyOnDrop};

/// Support for the code that `purgify_derive` generates. Not public API.
#[doc(hidden)]
pub mod __internal {
    use crate::{Purgify, PurgifyOnDrop};

    // The generated `Drop` calls `field.purgify_or_on_drop()` on a binding
    // of type `&mut T`, with both traits in scope. Method lookup tries the
    // receiver `&mut T` by value before it tries the autoref `&&mut T`, so:
    // - `T: Purgify` picks `AssertPurgify` and wipes the field now;
    // - `T: PurgifyOnDrop` only picks `AssertPurgifyOnDrop`, which does
    //   nothing, since the field wipes itself when it is dropped right after;
    // - both: `AssertPurgify` wins and the field is wiped twice, which is
    //   harmless;
    // - neither: no method is found and the user's crate fails to compile,
    //   which is the point: a field must be wipeable one way or the other.

    pub trait AssertPurgify {
        fn purgify_or_on_drop(self);
    }

    impl<T: Purgify + ?Sized> AssertPurgify for &mut T {
        #[inline]
        fn purgify_or_on_drop(self) {
            self.purgify();
        }
    }

    pub trait AssertPurgifyOnDrop {
        fn purgify_or_on_drop(self);
    }

    impl<T: PurgifyOnDrop + ?Sized> AssertPurgifyOnDrop for &&mut T {
        #[inline]
        fn purgify_or_on_drop(self) {}
    }
}
