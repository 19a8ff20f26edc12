//! `Purgify` and `PurgifyOnDrop` for the language's own types: scalars,
//! arrays, slices, `str`, `Option`, `PhantomData` and tuples.
//!
//! A slice of scalars is zeroed with one volatile loop and one fence, not
//! one fence per element.

use core::marker::PhantomData;
use core::mem;

use crate::wipe::{fence, volatile_set, zero_all};
use crate::{Purgify, PurgifyOnDrop};

macro_rules! impl_zero {
    ($zero:expr => $($t:ty),*) => {$(
        impl Purgify for $t {
            #[inline]
            fn purgify(&mut self) {
                volatile_set(self, $zero);
                fence();
            }

            #[inline]
            fn purgify_slice(slice: &mut [Self]) {
                // SAFETY: the zero of every scalar type is all-zero bytes
                // (`0.0`, `false` and `'\0'` included), and scalars have no
                // drop glue.
                unsafe { zero_all(slice) };
            }
        }
    )*};
}

impl_zero!(0 => u8, u16, u32, u64, u128, usize, i8, i16, i32, i64, i128, isize);
impl_zero!(0.0 => f32, f64);
impl_zero!(false => bool);
impl_zero!('\0' => char);

impl<T: Purgify> Purgify for [T] {
    #[inline]
    fn purgify(&mut self) {
        // Zero-sized elements hold nothing to wipe, and there may be
        // `usize::MAX` of them (`[(); usize::MAX]` takes no memory).
        if mem::size_of::<T>() == 0 {
            return;
        }
        T::purgify_slice(self);
    }
}

impl<T: Purgify, const N: usize> Purgify for [T; N] {
    fn purgify(&mut self) {
        self[..].purgify();
    }

    /// Wipes the arrays as one slice of their elements.
    fn purgify_slice(slice: &mut [Self]) {
        // Only zero-sized elements can be more than `usize::MAX` in all.
        if mem::size_of::<T>() == 0 {
            return;
        }
        let len = slice
            .len()
            .checked_mul(N)
            .expect("arrays of sized elements that fit in memory");
        // SAFETY: `[[T; N]]` is laid out as `len` consecutive `T`s, borrowed
        // exclusively through `slice` for as long as the flat slice lives.
        let flat = unsafe { core::slice::from_raw_parts_mut(slice.as_mut_ptr() as *mut T, len) };
        T::purgify_slice(flat);
    }
}

/// Wipes the value borrowed, in place: the lender finds it wiped.
impl<T: Purgify + ?Sized> Purgify for &mut T {
    #[inline]
    fn purgify(&mut self) {
        (**self).purgify();
    }
}

impl Purgify for str {
    fn purgify(&mut self) {
        // SAFETY: zero bytes are valid UTF-8, so the str stays a str.
        let bytes = unsafe { self.as_bytes_mut() };
        bytes.purgify();
    }
}

impl<T: Purgify> Purgify for Option<T> {
    /// Wipes the value in place, drops it there and leaves `None`.
    fn purgify(&mut self) {
        /// Writes `None` over an option whose value has been dropped, also
        /// when that drop panics, so that it is never dropped twice.
        struct SetNone<T>(*mut Option<T>);

        impl<T> Drop for SetNone<T> {
            fn drop(&mut self) {
                // SAFETY: the pointer comes from a live `&mut Option<T>`
                // whose value was dropped; writing drops nothing, and the
                // volatile write keeps the change of variant.
                unsafe { core::ptr::write_volatile(self.0, None) };
                fence();
            }
        }

        let place: *mut Option<T> = self;
        // SAFETY: `place` comes from `self`, which is not used again: the
        // payload is reached through the pointer, so the final write
        // through it does not outlive a reborrow of `self`.
        if let Some(value) = unsafe { &mut *place } {
            value.purgify();
            let _set_none = SetNone(place);
            // SAFETY: `value` is valid and is not used again: `_set_none`
            // overwrites the option without dropping it. Dropping in place,
            // rather than moving out with `take()`, leaves no copy of the
            // value elsewhere.
            unsafe { core::ptr::drop_in_place(value) };
        }
    }
}

// Dropping one of these drops its `T` where it lies, so it wipes itself
// whenever `T` does.
impl<T: PurgifyOnDrop> PurgifyOnDrop for Option<T> {}
impl<T: PurgifyOnDrop, const N: usize> PurgifyOnDrop for [T; N] {}
impl<T: PurgifyOnDrop> PurgifyOnDrop for [T] {}

impl<T: ?Sized> Purgify for PhantomData<T> {
    #[inline]
    fn purgify(&mut self) {}
}

macro_rules! impl_tuple {
    ($($name:ident . $index:tt),*) => {
        impl<$($name: Purgify),*> Purgify for ($($name,)*) {
            #[inline]
            #[allow(unused_variables)]
            fn purgify(&mut self) {
                $(self.$index.purgify();)*
            }
        }
    };
}

impl_tuple!();
impl_tuple!(A.0);
impl_tuple!(A.0, B.1);
impl_tuple!(A.0, B.1, C.2);
impl_tuple!(A.0, B.1, C.2, D.3);
impl_tuple!(A.0, B.1, C.2, D.3, E.4);
impl_tuple!(A.0, B.1, C.2, D.3, E.4, F.5);
impl_tuple!(A.0, B.1, C.2, D.3, E.4, F.5, G.6);
impl_tuple!(A.0, B.1, C.2, D.3, E.4, F.5, G.6, H.7);
impl_tuple!(A.0, B.1, C.2, D.3, E.4, F.5, G.6, H.7, I.8);
impl_tuple!(A.0, B.1, C.2, D.3, E.4, F.5, G.6, H.7, I.8, J.9);
impl_tuple!(A.0, B.1, C.2, D.3, E.4, F.5, G.6, H.7, I.8, J.9, K.10);
impl_tuple!(A.0, B.1, C.2, D.3, E.4, F.5, G.6, H.7, I.8, J.9, K.10, L.11);

#[cfg(test)]
mod tests {
    use super::*;
    use std::string::String;

    #[test]
    fn scalars_end_at_their_zero() {
        let mut v = (
            0xA5u8,
            -7i64,
            u128::MAX,
            usize::MAX,
            3.5f32,
            -2.25f64,
            true,
            'x',
        );
        v.purgify();
        assert_eq!(v, (0, 0, 0, 0, 0.0, 0.0, false, '\0'));
    }

    #[test]
    fn arrays_slices_and_str_are_zeroed_in_place() {
        let mut a = [[7u16; 3]; 2];
        a.purgify();
        assert_eq!(a, [[0; 3]; 2]);

        let mut v = [1u8, 2, 3, 4];
        v[1..3].purgify();
        assert_eq!(v, [1, 0, 0, 4]);

        let mut s = String::from("hunter2");
        s.as_mut_str().purgify();
        assert_eq!(s.as_bytes(), &[0u8; 7]);
    }

    #[test]
    fn both_traits_stay_usable_as_trait_objects() {
        // The hidden methods of the generated code must not make either
        // trait unusable behind `dyn`.
        let mut key = [5u8; 2];
        let wiped: &mut dyn Purgify = &mut key;
        wiped.purgify();
        let _held: Option<&dyn PurgifyOnDrop> = None;
        assert_eq!(key, [0; 2]);
    }

    #[test]
    fn mutable_references_wipe_what_they_borrow() {
        let (mut a, mut b) = ([1u8; 3], 7u64);
        {
            let mut r = &mut a;
            let mut maybe = Some(&mut b);
            Purgify::purgify(&mut r);
            maybe.purgify();
            assert!(maybe.is_none());
        }
        assert_eq!((a, b), ([0; 3], 0));
    }

    #[test]
    fn scalar_slices_are_zeroed_exactly_over_their_range() {
        // Ranges that start and end inside, on and across word boundaries.
        let ranges = [
            (0, 64),
            (1, 2),
            (3, 40),
            (7, 9),
            (8, 16),
            (5, 64),
            (0, 13),
            (9, 9),
        ];
        for &(start, end) in ranges.iter() {
            let mut buf = [0xAAu8; 64];
            buf[start..end].purgify();
            for (i, &b) in buf.iter().enumerate() {
                let wiped = (start..end).contains(&i);
                assert_eq!(
                    b,
                    if wiped { 0 } else { 0xAA },
                    "{}..{} at {}",
                    start,
                    end,
                    i
                );
            }
        }
        let mut floats = [1.5f32, -2.0, f32::NAN];
        let mut flags = [true; 5];
        let mut chars = ['\u{10FFFF}', 'a', 'ß'];
        let mut wide = [u128::MAX; 3];
        floats.purgify();
        flags.purgify();
        chars.purgify();
        wide.purgify();
        assert_eq!(
            (floats, flags, chars, wide),
            ([0.0; 3], [false; 5], ['\0'; 3], [0; 3])
        );
    }

    #[test]
    fn option_drops_its_value_where_it_lies_once_even_when_the_drop_panics() {
        use core::cell::Cell;
        /// Counts its drops and records where it was dropped.
        struct Tracked<'a> {
            drops: &'a Cell<u32>,
            at: &'a Cell<usize>,
            panics: bool,
        }
        impl Purgify for Tracked<'_> {
            fn purgify(&mut self) {}
        }
        impl Drop for Tracked<'_> {
            fn drop(&mut self) {
                self.drops.set(self.drops.get() + 1);
                self.at.set(self as *const Self as usize);
                if self.panics {
                    panic!("drop panics");
                }
            }
        }
        for panics in [false, true] {
            let (drops, at) = (Cell::new(0), Cell::new(0));
            let mut option = Some(Tracked {
                drops: &drops,
                at: &at,
                panics,
            });
            let inside = option.as_ref().unwrap() as *const Tracked as usize;
            let wipe = std::panic::AssertUnwindSafe(|| option.purgify());
            assert_eq!(std::panic::catch_unwind(wipe).is_err(), panics);
            assert!(option.is_none());
            drop(option);
            // Not moved out first: no copy of the value is left elsewhere.
            assert_eq!((drops.get(), at.get()), (1, inside), "panics: {}", panics);
        }
    }
}
