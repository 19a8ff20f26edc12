//! `Purgify` and `PurgifyOnDrop` for the language's and the standard
//! library's own types.
//!
//! Every wipe ends in volatile writes followed by a compiler fence: volatile
//! writes may not be removed or merged, and the fence keeps later code from
//! being moved before them. A slice of scalars is zeroed with one volatile
//! loop and one fence, not one fence per element.

use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec::Vec;
use core::marker::PhantomData;
use core::mem::MaybeUninit;
use core::sync::atomic::{compiler_fence, Ordering};

use crate::{Purgify, PurgifyOnDrop};

/// Overwrites `*place` with `value` in a way the optimiser keeps.
#[inline]
fn volatile_set<T: Copy>(place: &mut T, value: T) {
    // SAFETY: `place` is a valid, aligned, exclusive reference, and `T: Copy`
    // has no drop glue, so overwriting without dropping loses nothing.
    unsafe { core::ptr::write_volatile(place, value) };
}

/// Zeroes bytes that may be uninitialised with volatile writes, a word at a
/// time where the words are aligned. No fence: the caller ends with one.
#[inline]
fn volatile_zero(bytes: &mut [MaybeUninit<u8>]) {
    // SAFETY: every `usize` in `words` lies within `bytes` and is aligned, and
    // zero is a valid `MaybeUninit<usize>`; the three parts do not overlap.
    let (head, words, tail) = unsafe { bytes.align_to_mut::<MaybeUninit<usize>>() };
    for byte in head.iter_mut().chain(tail.iter_mut()) {
        volatile_set(byte, MaybeUninit::new(0));
    }
    for word in words.iter_mut() {
        volatile_set(word, MaybeUninit::new(0));
    }
}

/// The bytes of `values`, to be zeroed.
///
/// # Safety
///
/// All-zero bytes must be a valid `T`, and `T` must have no drop glue.
#[inline]
unsafe fn bytes_of<T>(values: &mut [T]) -> &mut [MaybeUninit<u8>] {
    let len = core::mem::size_of_val(values);
    core::slice::from_raw_parts_mut(values.as_mut_ptr() as *mut MaybeUninit<u8>, len)
}

macro_rules! impl_zero {
    ($zero:expr => $($t:ty),*) => {$(
        impl Purgify for $t {
            #[inline]
            fn purgify(&mut self) {
                volatile_set(self, $zero);
                compiler_fence(Ordering::SeqCst);
            }

            #[inline]
            fn purgify_slice(slice: &mut [Self]) {
                // SAFETY: the zero of every scalar type is all-zero bytes
                // (`0.0`, `false` and `'\0'` included), and scalars have no
                // drop glue.
                volatile_zero(unsafe { bytes_of(slice) });
                compiler_fence(Ordering::SeqCst);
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
        T::purgify_slice(self);
    }
}

impl<T: Purgify, const N: usize> Purgify for [T; N] {
    fn purgify(&mut self) {
        self[..].purgify();
    }
}

impl Purgify for str {
    fn purgify(&mut self) {
        // SAFETY: zero bytes are valid UTF-8, so the str stays a str.
        let bytes = unsafe { self.as_bytes_mut() };
        bytes.purgify();
    }
}

impl<T: Purgify> Purgify for Vec<T> {
    /// Wipes every element, drops them, then zeroes the whole allocation,
    /// spare capacity included, and leaves the vector empty.
    fn purgify(&mut self) {
        self.as_mut_slice().purgify();
        // Drop the elements before their bytes are zeroed: all-zero is not a
        // valid value of every `T` (a `Box`, a reference), so the bytes of a
        // live element must never be written over.
        self.clear();
        // SAFETY: after `clear` the spare capacity is the whole allocation;
        // `MaybeUninit` is valid at any bytes and has no drop glue.
        volatile_zero(unsafe { bytes_of(self.spare_capacity_mut()) });
        compiler_fence(Ordering::SeqCst);
    }
}

impl Purgify for String {
    /// Zeroes the whole allocation, spare capacity included, and leaves the
    /// string empty.
    fn purgify(&mut self) {
        // SAFETY: only zero bytes are written, which are valid UTF-8, and
        // `Vec<u8>::purgify` leaves the vector empty.
        let bytes = unsafe { self.as_mut_vec() };
        bytes.purgify();
    }
}

impl<T: Purgify + ?Sized> Purgify for Box<T> {
    fn purgify(&mut self) {
        (**self).purgify();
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
                compiler_fence(Ordering::SeqCst);
            }
        }

        let place: *mut Option<T> = self;
        if let Some(value) = self {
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
// whenever `T` does. Not `Vec<T>`: its spare capacity may still hold the
// bytes of elements moved out of it, which no drop reaches.
impl<T: PurgifyOnDrop + ?Sized> PurgifyOnDrop for Box<T> {}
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
    use alloc::vec;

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

    #[test]
    fn vec_zeroes_its_whole_allocation_and_ends_empty() {
        let mut v: Vec<u32> = Vec::with_capacity(16);
        v.extend_from_slice(&[0xDEAD_BEEF; 10]);
        let ptr = v.as_ptr();
        let cap = v.capacity();
        // Spare capacity that once held data as well.
        unsafe { core::ptr::write_bytes(v.as_mut_ptr().add(10), 0xEE, cap - 10) };
        v.purgify();
        assert!(v.is_empty());
        assert_eq!(v.capacity(), cap);
        assert_eq!(v.as_ptr(), ptr);
        let spare = v.spare_capacity_mut();
        // SAFETY: purgify wrote every byte of the allocation.
        let words = unsafe { core::slice::from_raw_parts(spare.as_ptr() as *const u32, cap) };
        assert!(words.iter().all(|&w| w == 0));
    }

    #[test]
    fn string_zeroes_its_whole_allocation_and_ends_empty() {
        let mut s = String::with_capacity(32);
        s.push_str("correct horse battery staple");
        let cap = s.capacity();
        s.purgify();
        assert!(s.is_empty());
        assert_eq!(s.capacity(), cap);
        // SAFETY: `as_mut_vec` only to look at the allocation, which
        // purgify wrote in full; nothing is changed through it.
        let bytes = unsafe { s.as_mut_vec() }.spare_capacity_mut();
        let bytes = unsafe { core::slice::from_raw_parts(bytes.as_ptr() as *const u8, cap) };
        assert!(bytes.iter().all(|&b| b == 0));
    }

    #[test]
    fn vec_of_owning_elements_wipes_through_them() {
        // Elements whose all-zero bytes are not a valid value: the wipe must
        // go through them and drop them, never overwrite a live one.
        let mut v = vec![Box::new([9u8; 4]), Box::new([8u8; 4])];
        v.purgify();
        assert!(v.is_empty());
        let mut nested = vec![vec![String::from("a")], vec![]];
        nested.purgify();
        assert!(nested.is_empty());
    }

    #[test]
    fn box_option_and_tuples_wipe_what_they_hold() {
        let mut b: Box<[u64]> = vec![5u64; 3].into_boxed_slice();
        b.purgify();
        assert_eq!(&*b, &[0, 0, 0]);

        let mut o = Some(String::from("secret"));
        o.purgify();
        assert_eq!(o, None);
        let mut none: Option<u8> = None;
        none.purgify();
        assert_eq!(none, None);

        let mut t = (
            1u8, 2u16, 3u32, 4u64, 5i8, 6i16, 7i32, 8i64, 9u8, 10u8, 11u8, [12u8; 2],
        );
        t.purgify();
        assert_eq!(t, (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, [0, 0]));

        let mut p: (PhantomData<str>, ()) = (PhantomData, ());
        p.purgify();
    }

    #[test]
    fn zero_sized_elements() {
        let mut v = vec![(), (), ()];
        v.purgify();
        assert!(v.is_empty());
    }
}
