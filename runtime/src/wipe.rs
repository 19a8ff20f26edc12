//! The writes every wipe is made of: volatile stores, which the optimiser
//! may not remove or merge, then a compiler fence, which keeps later code
//! (a free, say) from being moved before them.

use core::mem::MaybeUninit;
use core::sync::atomic::{compiler_fence, Ordering};

/// Keeps the wipes before it ahead of everything after it.
#[inline]
pub(crate) fn fence() {
    compiler_fence(Ordering::SeqCst);
}

/// Overwrites `*place` with `value` in a way the optimiser keeps.
#[inline]
pub(crate) fn volatile_set<T: Copy>(place: &mut T, value: T) {
    // SAFETY: `place` is a valid, aligned, exclusive reference, and `T: Copy`
    // has no drop glue, so overwriting without dropping loses nothing.
    unsafe { core::ptr::write_volatile(place, value) };
}

/// Zeroes bytes that may be uninitialised with volatile writes, a word at a
/// time where the words are aligned. No fence: the caller ends with one.
#[inline]
pub(crate) fn volatile_zero(bytes: &mut [MaybeUninit<u8>]) {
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

/// The bytes of `values`, padding included, as bytes that may be written.
///
/// # Safety
///
/// Whatever is written must leave every element a valid `T` (all-zero
/// bytes where `T` allows them), and `T` must have no drop glue that the
/// overwrite would skip.
#[inline]
pub(crate) unsafe fn bytes_of<T>(values: &mut [T]) -> &mut [MaybeUninit<u8>] {
    let len = core::mem::size_of_val(values);
    core::slice::from_raw_parts_mut(values.as_mut_ptr() as *mut MaybeUninit<u8>, len)
}

/// Zeroes every byte of `values` and fences.
///
/// # Safety
///
/// All-zero bytes must be a valid `T`, and `T` must have no drop glue.
#[inline]
pub(crate) unsafe fn zero_all<T>(values: &mut [T]) {
    volatile_zero(bytes_of(values));
    fence();
}

/// Implements `Purgify` by zeroing every byte, one value or a slice at once.
/// Only for types that are valid at all-zero bytes and have no drop glue:
/// `impl_zero_bytes!(A, B)`, or `impl_zero_bytes!(impl<T> Foo<T>)`.
macro_rules! impl_zero_bytes {
    (impl<$($g:ident),*> $t:ty) => {
        impl<$($g),*> $crate::Purgify for $t {
            #[inline]
            fn purgify(&mut self) {
                // SAFETY: the callers name only types valid at all-zero
                // bytes and without drop glue.
                unsafe { $crate::wipe::zero_all(core::slice::from_mut(self)) };
            }

            #[inline]
            fn purgify_slice(slice: &mut [Self]) {
                // SAFETY: as above, for every element at once.
                unsafe { $crate::wipe::zero_all(slice) };
            }
        }
    };
    ($($t:ty),* $(,)?) => {$(
        impl_zero_bytes!(impl<> $t);
    )*};
}
