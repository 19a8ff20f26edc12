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
//! Beside them: [`Purgified<T>`], which wipes a value of a type that is not
//! yours when it is dropped; [`ZeroDefault`] with [`impl_purgify_zeroed!`]
//! and the unchecked [`purgify_bytes`], which wipe plain data byte by byte;
//! and [`ZeroingAlloc`], a global allocator wrapper that zeroes every block
//! it frees, which reaches what no wipe can.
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
//! let mut l = Labelled { secret: [1u8, 2, 3], label: "db" };
//! l.purgify();
//! assert_eq!((l.secret, l.label), ([0; 3], "db"));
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
//!   Padding between fields is not wiped by the derives; a plain type wiped
//!   as bytes ([`ZeroDefault`], [`purgify_bytes`]) has its padding zeroed
//!   too.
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
//! - **padding bytes** between fields, which no field owns (a plain type
//!   wiped as bytes is the exception, see [`ZeroDefault`]);
//! - **blocks freed by a reallocation**: the allocator may move a buffer's
//!   bytes to a new block and free the old one as it is whenever a `Vec` or
//!   `String` grows past its capacity (`push`, `reserve`, `extend`, ...),
//!   and whenever one gives capacity back: `shrink_to_fit`, `shrink_to`,
//!   `Vec::into_boxed_slice` and `String::into_boxed_str` (which shrink to
//!   the length first); [`ZeroingAlloc`] closes this one;
//! - a type that implements `Purgify` but not `PurgifyOnDrop` and is
//!   dropped without `purgify()`: nothing wipes it (hold it in
//!   [`Purgified`], or use [`ZeroingAlloc`] for what it keeps on the heap).
//!
//! In practice: reserve the full capacity up front (`Vec::with_capacity`,
//! `String::with_capacity`) and never let a secret buffer grow or shrink,
//! or install [`ZeroingAlloc`] as the global allocator; keep a secret
//! behind one heap allocation (a `Box`, or a collection that does not
//! grow) and move the handle, not the bytes; build secrets in place rather
//! than moving them around; derive `PurgifyOnDrop` on the types that hold
//! them, and hold the others in [`Purgified`].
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
//! borrows. A field of an unsized type (a struct's last field `[T]` or
//! `dyn Trait`) that only wipes itself on drop is refused too: hold it in a
//! `Box`.
//!
//! # Features
//!
//! | feature | default | what it adds |
//! |---|---|---|
//! | `alloc` | yes | impls for `Vec`, `String` and `Box` (the `alloc` crate) |
//! | `std` | no | `alloc`, and impls for `CString`, `OsString`, `PathBuf`, `Mutex`, `RwLock` |
//! | `simd` | no | impls for the target's SIMD register types |
//! | `derive` | no | re-exports both derives |
//! | `testing` | no | `std`, and `purgify::testing`: a leak check for your tests |
//!
//! The crate is `#![no_std]` in every tier: with
//! `default-features = false` it needs only `core`, for embedded and kernel
//! code; `alloc` needs a global allocator, not `std`. Everything not listed
//! under a feature (the traits, `Purgified`, `ZeroDefault`, `purgify_bytes`,
//! `ZeroingAlloc` and the core impls) is there in every tier.
//!
//! # Implementations
//!
//! `Purgify`:
//!
//! - `core`: all integers, `f32`, `f64`, `bool`, `char` (each to its zero);
//!   `[T; N]`, `[T]`, `str` (zero bytes, length kept); `&mut T` (the value
//!   it borrows, in place); `Option<T>` (wipes
//!   the value, drops it in place and ends `None`); `PhantomData<T>`,
//!   `PhantomPinned` and `()` (nothing to wipe); tuples of up to 12
//!   elements; `Wrapping<T>`, `Reverse<T>`, `ManuallyDrop<T>` (the value
//!   inside); `Cell<T>`, `RefCell<T>`, `UnsafeCell<T>` for any `T: Purgify`
//!   (`&mut self` rules out every other access, so the wipe goes through
//!   `get_mut`; `T: Copy` is not needed); `MaybeUninit<T>` and slices of it
//!   (every byte zeroed; what it held is not dropped); `AtomicBool`,
//!   `AtomicU8`..`AtomicU64`, `AtomicUsize`, the signed ones and
//!   `AtomicPtr<T>` (an atomic store of zero or null, where the target has
//!   the atomic); [`Purgified<T>`].
//! - `alloc`: `Vec<T>`, `String` (the whole allocation, spare capacity
//!   included; they end empty with their capacity); `Box<T>` for any
//!   `T: Purgify + ?Sized`, so `Box<str>` and `Box<[T]>` too (what it points
//!   to, length kept).
//! - `std`: `CString` (every byte zeroed, terminator included, then freed;
//!   it ends as the empty C string in a new one-byte allocation, valid at
//!   every step); `OsString` and `PathBuf` on Unix (the whole allocation;
//!   they end empty with their capacity); `Mutex<T>`, `RwLock<T>` (without
//!   locking, also when poisoned).
//! - `simd`: x86 and x86-64 `__m128`, `__m128d`, `__m128i`, `__m256`,
//!   `__m256d`, `__m256i`; AArch64 NEON vectors (`int8x8_t`..`float64x2_t`,
//!   `poly*`).
//!
//! `PurgifyOnDrop`: `Box<T>`, `Option<T>`, `[T; N]`, `[T]`, `Cell<T>`,
//! `RefCell<T>`, `UnsafeCell<T>`, `Wrapping<T>`, `Reverse<T>`, `Mutex<T>`,
//! `RwLock<T>` whose `T: PurgifyOnDrop`, since dropping them drops `T` where
//! it lies; and [`Purgified<T>`]. Not `Vec<T>`: its spare capacity may hold
//! the bytes of elements moved out of it.
//!
//! Your own plain `Copy` types whose default is all-zero bytes: implement
//! the unsafe marker [`ZeroDefault`] and write
//! `impl_purgify_zeroed!(MyType)`, which zeroes every byte, padding
//! included (a macro, because the compiler refuses a blanket impl over the
//! marker beside `Box<T>`'s). FFI structs and other plain data with no
//! impl: the `unsafe fn` [`purgify_bytes`], whose contract says what the
//! caller must guarantee.
//!
//! No impl, on purpose, for types whose all-zero bytes are not a valid
//! value, so that nothing can be "wiped" into a value that must not exist:
//! `NonZeroU8`..`NonZeroUsize` and the signed ones, references `&T` and
//! `&mut T`, `NonNull<T>`, function pointers. What to do instead:
//!
//! - hold the value in an `Option` and wipe that: `Option<NonZeroU32>`,
//!   `Option<NonNull<T>>` and `Option<&mut T>` end `None` (`Option<T>` needs
//!   `T: Purgify`, so write the field as the plain integer or wrap it, see
//!   below);
//! - keep a `NonZero*` secret as its plain integer (`u32`) and convert
//!   where it is used;
//! - a `&mut T` field of a derived type already wipes the `T` it borrows;
//!   a `&T` or a pointer cannot be wiped and must be `#[purgify(skip)]`;
//! - wipe a plain FFI struct that holds pointers with [`purgify_bytes`],
//!   whose contract says when a zero pointer is fine.
//!
//! # Compiler messages
//!
//! A field that can be wiped neither way is an error at the derive that
//! names the public traits only: "the method `purgify_or_on_drop` exists
//! for mutable reference `&mut File`, but its trait bounds were not
//! satisfied", with the note "`File: Purgify`"; for a type parameter the
//! help is "restrict type parameter `T`", with `T: Purgify` (and, on newer
//! compilers, `T: PurgifyOnDrop`). On Rust 1.78 and later an unmet
//! `Purgify` or `PurgifyOnDrop` bound (a `Purgified<File>`, a generic
//! function's bound) also says what to do: implement or derive the trait,
//! hold the value in `Purgified`, or mark the field `#[purgify(skip)]`.
//!
//! # Checking that your secrets are gone
//!
//! With the `testing` feature, a test can prove that a piece of your code
//! leaves a secret in no heap block it freed or still holds:
//! `testing::Scanner` is the test binary's global allocator, and
//! `testing::assert_no_trace(secret, || ...)` runs the code and fails with
//! a report of each block (freed or live, its size, the offset, where it
//! was allocated) that still held the secret's bytes. The `testing`
//! module has a complete test file to copy, what the check proves and
//! what it cannot, and how to use it with [`ZeroingAlloc`].

#![no_std]
// The registry's doc host marks each item with the feature it needs.
#![cfg_attr(docsrs, feature(doc_cfg))]

#[cfg(any(test, feature = "std"))]
extern crate std;

#[cfg(feature = "alloc")]
extern crate alloc;

#[macro_use]
mod wipe;

#[cfg(feature = "alloc")]
#[cfg_attr(docsrs, doc(cfg(feature = "alloc")))]
mod alloc_impls;
mod core_types;
mod impls;
mod plain;
mod purgified;
#[cfg(feature = "simd")]
#[cfg_attr(docsrs, doc(cfg(feature = "simd")))]
mod simd;
#[cfg(feature = "std")]
#[cfg_attr(docsrs, doc(cfg(feature = "std")))]
mod std_impls;
#[cfg(feature = "testing")]
#[cfg_attr(docsrs, doc(cfg(feature = "testing")))]
pub mod testing;
mod zeroing_alloc;

pub use plain::{purgify_bytes, purgify_zeroed, purgify_zeroed_slice, ZeroDefault};
pub use purgified::Purgified;
pub use zeroing_alloc::ZeroingAlloc;

/// A value that can be wiped in place.
///
/// After `purgify` the value is still valid and may be used or dropped, but
/// holds no trace of its former contents that the type can reach.
#[cfg_attr(
    purgify_diagnostic,
    diagnostic::on_unimplemented(
        message = "`{Self}` cannot be wiped in place",
        label = "no `Purgify` impl for `{Self}`",
        note = "implement or derive `Purgify` for it, hold it in `purgify::Purgified`, or, as a field of a derived type, mark it `#[purgify(skip)]`"
    )
)]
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

    /// What the generated `Drop` of `#[derive(PurgifyOnDrop)]` calls on a
    /// field it wipes. Not public API: see `__internal`.
    #[doc(hidden)]
    #[inline]
    fn purgify_or_on_drop(&mut self) {
        self.purgify();
    }
}

/// Marker: the type wipes itself when it is dropped.
///
/// `#[derive(PurgifyOnDrop)]` implements it together with a `Drop` that
/// wipes the fields. It is also implemented for `Box<T>`, `Option<T>`,
/// `[T; N]`, `[T]` and the cells and locks whose `T: PurgifyOnDrop`, since
/// dropping them drops `T` where it lies, and for [`Purgified<T>`]. A field
/// of a type that only implements this trait is left to wipe itself when
/// it is dropped.
#[cfg_attr(
    purgify_diagnostic,
    diagnostic::on_unimplemented(
        message = "`{Self}` does not wipe itself when dropped",
        label = "no `PurgifyOnDrop` impl for `{Self}`",
        note = "derive `PurgifyOnDrop` for it, hold it in `purgify::Purgified`, or, as a field of a derived type, mark it `#[purgify(skip)]`"
    )
)]
pub trait PurgifyOnDrop {
    /// What the generated `Drop` calls on a field that wipes itself: does
    /// nothing, since the field's own drop runs right after. Not public
    /// API: see `__internal`.
    #[doc(hidden)]
    #[inline]
    fn purgify_or_on_drop(self: &&mut Self)
    where
        Self: Sized,
    {
    }
}

/// The derive of [`Purgify`](trait@Purgify), with the `derive` feature:
/// `use purgify::Purgify;` then names both the trait and the derive.
///
/// ```
/// use purgify::Purgify;
///
/// #[derive(Purgify)]
/// struct Login {
///     password: [u8; 16],
///     otp: Option<u32>,
///     #[purgify(skip)]
///     user_id: u64, // not secret, left as it is
/// }
///
/// /// An enum: the fields of the variant it holds.
/// #[derive(Purgify)]
/// enum Credential {
///     Pin(u16),
///     Key { bytes: [u8; 32], #[purgify(skip)] slot: u8 },
/// }
///
/// /// `T: Purgify` is inferred from the field `secret: T`.
/// #[derive(Purgify)]
/// struct Tagged<T> {
///     secret: T,
///     #[purgify(skip)]
///     tag: &'static str,
/// }
///
/// let mut login = Login { password: *b"correct horse!!!", otp: Some(123_456), user_id: 7 };
/// login.purgify();
/// assert_eq!((login.password, login.otp, login.user_id), ([0; 16], None, 7));
///
/// let mut key = Credential::Key { bytes: [9; 32], slot: 2 };
/// key.purgify();
/// match key {
///     Credential::Key { bytes, slot } => assert_eq!((bytes, slot), ([0; 32], 2)),
///     Credential::Pin(_) => unreachable!(),
/// }
///
/// let mut tagged = Tagged { secret: (1u8, true), tag: "db" };
/// tagged.purgify();
/// assert_eq!((tagged.secret, tagged.tag), ((0, false), "db"));
/// ```
#[cfg(feature = "derive")]
#[cfg_attr(docsrs, doc(cfg(feature = "derive")))]
pub use purgify_derive::Purgify;

/// The derive of [`PurgifyOnDrop`](trait@PurgifyOnDrop), with the `derive`
/// feature: `use purgify::PurgifyOnDrop;` then names both the trait and the
/// derive.
///
/// ```
/// use purgify::PurgifyOnDrop;
///
/// /// Wipes `key` (the buffer it borrows) and `counter` when dropped.
/// #[derive(PurgifyOnDrop)]
/// struct Session<'a> {
///     key: &'a mut [u8; 16],
///     counter: u64,
///     #[purgify(skip)]
///     id: u32,
/// }
///
/// let mut key = [0x5a; 16];
/// {
///     let session = Session { key: &mut key, counter: 3, id: 1 };
///     assert_eq!((session.key[0], session.counter, session.id), (0x5a, 3, 1));
/// } // `session` is dropped here, and its `Drop` wipes the fields
/// assert_eq!(key, [0; 16]);
/// ```
#[cfg(feature = "derive")]
#[cfg_attr(docsrs, doc(cfg(feature = "derive")))]
pub use purgify_derive::PurgifyOnDrop;

/// Support for the code that `purgify_derive` generates. Not public API.
#[doc(hidden)]
pub mod __internal {
    // The generated `Drop` imports these two names and calls
    // `field.purgify_or_on_drop()` on a binding of type `&mut T`. They are
    // the public traits themselves, so that when a field can be wiped
    // neither way the compiler's help names `Purgify` and `PurgifyOnDrop`.
    // Method lookup tries the receiver `&mut T` by value before it tries
    // the autoref `&&mut T`, so:
    // - `T: Purgify` matches `Purgify::purgify_or_on_drop(&mut self)` by
    //   value and wipes the field now;
    // - `T: PurgifyOnDrop` only matches
    //   `PurgifyOnDrop::purgify_or_on_drop(self: &&mut Self)` at the
    //   autoref, which does nothing, since the field wipes itself when it
    //   is dropped right after;
    // - both: `Purgify` wins and the field is wiped twice, which is
    //   harmless;
    // - neither: no method is found and the user's crate fails to compile,
    //   which is the point: a field must be wipeable one way or the other.
    // A `&mut U` field is `Purgify` when `U` is; when `U` only wipes itself
    // on drop, lookup derefs once more and finds the autoref on `U`. A `&U`
    // field matches neither receiver and is refused. `Purgify for &mut U`
    // is also what makes the compiler name the unmet `U: Purgify` when a
    // field can be wiped neither way.
    pub use crate::Purgify as AssertPurgify;
    pub use crate::PurgifyOnDrop as AssertPurgifyOnDrop;

    /// Second items of the two names above. A compiler names a trait by
    /// the shortest name that is unique among everything it can see, and
    /// older ones pick the lowest in sort order when a trait has two:
    /// `AssertPurgify` would win over `Purgify` in their messages. Made
    /// ambiguous here, neither alias is ever picked.
    pub mod names {
        pub struct AssertPurgify;
        pub struct AssertPurgifyOnDrop;
    }
}
