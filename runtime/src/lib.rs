//! Wipe secrets in place, field by field.
//!
//! Two traits, and derives for them in `purgify_derive`:
//!
//! - [`Purgify`]: `value.purgify()` overwrites the value where it lies with
//!   zeros, or with the type's nearest valid equivalent (`false`, `'\0'`,
//!   empty collections, `None`), using writes the optimiser may not remove.
//!   The value stays valid and may be used or dropped afterwards.
//! - [`PurgifyOnDrop`]: a marker for types that wipe themselves when they
//!   are dropped. `#[derive(PurgifyOnDrop)]` writes that `Drop`.
//!
//! # Using the derives
//!
//! With the `derive` feature this crate re-exports both derives, so one
//! dependency and one `use` bring trait and derive together:
//!
//! ```toml
//! [dependencies]
//! purgify = { version = "0.1", features = ["derive"] }
//! ```
//!
//! ```
//! use purgify::{Purgify, PurgifyOnDrop};
//! # #[cfg(not(feature = "derive"))]
//! # use purgify_derive::{Purgify, PurgifyOnDrop};
//!
//! #[derive(Purgify, PurgifyOnDrop)]
//! struct Key {
//!     bytes: [u8; 32],
//!     #[purgify(skip)]
//!     id: u32,
//! }
//!
//! /// `T: Purgify` is inferred; the bound names `Purgify` as it is in scope.
//! #[derive(Purgify)]
//! struct Labelled<T> {
//!     secret: T,
//!     #[purgify(skip)]
//!     label: &'static str,
//! }
//!
//! let mut key = Key { bytes: [7; 32], id: 1 };
//! key.purgify();
//! assert_eq!((key.bytes, key.id), ([0; 32], 1));
//! // Dropping `key` wipes `bytes` once more.
//!
//! let mut l = Labelled { secret: String::from("hunter2"), label: "db" };
//! l.purgify();
//! assert_eq!((l.secret.as_str(), l.label), ("", "db"));
//! ```
//!
//! Without the feature, depend on `purgify_derive` as well and import the
//! trait from here and the derives from there (`use purgify::Purgify;
//! use purgify_derive::{Purgify, PurgifyOnDrop};`). Keep the trait in scope
//! where `#[derive(Purgify)]` infers bounds or has `#[purgify(drop)]`: the
//! generated code names it `Purgify`. Cargo unifies features, so once any
//! crate in the build turns `derive` on, `purgify::Purgify` names the derive
//! too and a second import of it from `purgify_derive` is an error (E0252);
//! a library that cannot know should write `#[derive(purgify_derive::Purgify)]`,
//! which works either way.
//!
//! # What is wiped
//!
//! - Every field that is not `#[purgify(skip)]`, in place, where the value
//!   lies: `purgify()` wipes them when called, a `PurgifyOnDrop` type just
//!   before it is dropped. For an enum, the fields of the variant it holds.
//! - Heap buffers over their whole capacity: `Vec<T>` wipes each element,
//!   drops them and zeroes the whole allocation, spare capacity included;
//!   `String` zeroes its whole allocation; both end empty with their
//!   capacity. `Box<T>` wipes what it points to.
//! - Fields of types that wipe themselves on drop (`PurgifyOnDrop` only,
//!   including `Box`, `Option`, arrays and slices of them) are left to their
//!   own drop, which runs right after.
//!
//! Every wipe is made of volatile writes followed by a compiler fence, so
//! that an optimiser that sees the memory freed right after cannot remove
//! it. The project's tests check this from outside: a release build with
//! fat LTO whose own C allocator scans every block as it is freed.
//!
//! # What cannot be wiped
//!
//! A wipe reaches the value where it lies now. It cannot reach:
//!
//! - **copies left by moves**: moving a value (returning it, passing it by
//!   value, `mem::swap`, `Option::take`) copies its bytes and leaves the old
//!   ones behind, unwiped;
//! - **`Box::new` staging**: `Box::new(value)` builds `value` on the stack
//!   and copies it to the heap; the stack copy stays;
//! - **stack copies** of any kind: temporaries, spilled registers, the
//!   frames of functions that handled the secret;
//! - **padding bytes** between fields, which no field owns;
//! - **blocks freed by a reallocation**: when a `Vec` or `String` grows past
//!   its capacity, the allocator may move the bytes to a new block and free
//!   the old one as it is;
//! - a type that implements `Purgify` but not `PurgifyOnDrop` and is
//!   dropped without `purgify()`: nothing wipes it.
//!
//! In practice: reserve the full capacity up front (`Vec::with_capacity`,
//! `String::with_capacity`) and never let a secret buffer grow; keep a
//! secret behind one heap allocation (a `Box`, or a collection that does not
//! grow) and move the handle, not the bytes; build secrets in place rather
//! than moving them around; derive `PurgifyOnDrop` on the types that hold
//! them.
//!
//! # Fields that borrow
//!
//! A holder wipes through a `&mut T` field whose `T: Purgify`: dropping the
//! holder (or calling `purgify()` on it) wipes the borrowed value in place,
//! and the lender finds it wiped; a `&mut [u8]` field zeroes the borrowed
//! buffer. A `&mut T` whose `T` only wipes itself on drop is left alone: the
//! holder does not own it, and its owner's drop wipes it. A shared `&T`
//! field cannot be wiped and does not compile unless it is skipped. Mark a
//! `&mut` field `#[purgify(skip)]` when the holder must not wipe what it
//! borrows.
//!
//! # Implementations
//!
//! `Purgify`: all integers, `f32`, `f64`, `bool`, `char`, `[T; N]`, `[T]`,
//! `str`, `Vec<T>`, `String`, `Box<T>`, `Option<T>` (wipes the value, drops
//! it in place and ends `None`), `PhantomData<T>` and tuples of up to 12
//! elements. `PurgifyOnDrop`: `Box<T>`, `Option<T>`, `[T; N]` and `[T]`
//! whose `T: PurgifyOnDrop`, since dropping them drops `T` where it lies.
//! Not `Vec<T>`: its spare capacity may hold the bytes of elements moved out
//! of it.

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
