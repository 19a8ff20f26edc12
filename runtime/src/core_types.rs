//! `Purgify` for the core library's wrappers, cells, atomics and
//! uninitialised memory.

use core::cell::{Cell, RefCell, UnsafeCell};
use core::cmp::Reverse;
use core::marker::PhantomPinned;
use core::mem::{ManuallyDrop, MaybeUninit};
use core::num::Wrapping;
use core::sync::atomic::{self, Ordering};

use crate::wipe::fence;
use crate::{Purgify, PurgifyOnDrop};

impl<T: Purgify> Purgify for Wrapping<T> {
    #[inline]
    fn purgify(&mut self) {
        self.0.purgify();
    }

    #[inline]
    fn purgify_slice(slice: &mut [Self]) {
        // SAFETY: `Wrapping<T>` is `repr(transparent)` over `T`, and the flat
        // slice borrows exactly what `slice` does, for as long.
        let inner =
            unsafe { core::slice::from_raw_parts_mut(slice.as_mut_ptr() as *mut T, slice.len()) };
        T::purgify_slice(inner);
    }
}

impl<T: Purgify> Purgify for Reverse<T> {
    #[inline]
    fn purgify(&mut self) {
        self.0.purgify();
    }
}

/// Wipes the value and leaves it in place: it is still dropped as usual, or
/// never, as the owner of the `ManuallyDrop` decides.
impl<T: Purgify + ?Sized> Purgify for ManuallyDrop<T> {
    #[inline]
    fn purgify(&mut self) {
        (**self).purgify();
    }
}

// `&mut self` excludes every other access to a cell, so the wipe goes
// through `get_mut` without a borrow flag or a copy.

impl<T: Purgify + ?Sized> Purgify for Cell<T> {
    #[inline]
    fn purgify(&mut self) {
        self.get_mut().purgify();
    }
}

impl<T: Purgify + ?Sized> Purgify for RefCell<T> {
    #[inline]
    fn purgify(&mut self) {
        self.get_mut().purgify();
    }
}

impl<T: Purgify + ?Sized> Purgify for UnsafeCell<T> {
    #[inline]
    fn purgify(&mut self) {
        self.get_mut().purgify();
    }
}

impl<T: PurgifyOnDrop + ?Sized> PurgifyOnDrop for Cell<T> {}
impl<T: PurgifyOnDrop + ?Sized> PurgifyOnDrop for RefCell<T> {}
impl<T: PurgifyOnDrop + ?Sized> PurgifyOnDrop for UnsafeCell<T> {}
impl<T: PurgifyOnDrop> PurgifyOnDrop for Wrapping<T> {}
impl<T: PurgifyOnDrop> PurgifyOnDrop for Reverse<T> {}

// Every byte zeroed, initialised or not; the value that was there (if
// any) is not dropped: a `MaybeUninit` never drops what it holds, and any
// bytes are a valid `MaybeUninit<T>`.
impl_zero_bytes!(impl<T> MaybeUninit<T>);

impl Purgify for PhantomPinned {
    #[inline]
    fn purgify(&mut self) {}
}

macro_rules! impl_atomic {
    ($($width:literal: $($atomic:ident = $zero:expr),*;)*) => {$($(
        #[cfg(target_has_atomic = $width)]
        impl Purgify for atomic::$atomic {
            /// Stores zero with a sequentially consistent atomic store.
            #[inline]
            fn purgify(&mut self) {
                self.store($zero, Ordering::SeqCst);
                fence();
            }
        }
    )*)*};
}

impl_atomic! {
    "8": AtomicU8 = 0, AtomicI8 = 0, AtomicBool = false;
    "16": AtomicU16 = 0, AtomicI16 = 0;
    "32": AtomicU32 = 0, AtomicI32 = 0;
    "64": AtomicU64 = 0, AtomicI64 = 0;
    "ptr": AtomicUsize = 0, AtomicIsize = 0;
}

/// Stores the null pointer: the address is what the wipe removes.
#[cfg(target_has_atomic = "ptr")]
impl<T> Purgify for atomic::AtomicPtr<T> {
    #[inline]
    fn purgify(&mut self) {
        self.store(core::ptr::null_mut(), Ordering::SeqCst);
        fence();
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::sync::atomic::*;

    #[test]
    fn wrappers_and_cells_wipe_what_they_hold() {
        let mut w = [Wrapping(7u32), Wrapping(u32::MAX)];
        let mut r = Reverse(9i64);
        let mut m = ManuallyDrop::new([3u8; 4]);
        let mut c = Cell::new(5u16);
        let mut rc = RefCell::new([1.5f32; 2]);
        let mut uc = UnsafeCell::new('x');
        w.purgify();
        r.purgify();
        m.purgify();
        c.purgify();
        rc.purgify();
        uc.purgify();
        assert_eq!(
            (w, r.0, *m, c.get(), *rc.get_mut(), *uc.get_mut()),
            ([Wrapping(0), Wrapping(0)], 0, [0; 4], 0, [0.0; 2], '\0')
        );
        let mut unit_like = ((), PhantomPinned);
        unit_like.purgify();
    }

    #[test]
    fn maybe_uninit_zeroes_every_byte_also_between_fields() {
        // Padding between `a` and `b` is written too.
        #[repr(C)]
        struct Padded {
            a: u8,
            b: u64,
        }
        let mut one = MaybeUninit::<Padded>::uninit();
        // SAFETY: the bytes of a `MaybeUninit` may be written freely.
        unsafe { core::ptr::write_bytes(one.as_mut_ptr() as *mut u8, 0xAB, 16) };
        one.purgify();
        let mut many = [MaybeUninit::new(0xFFFF_u16); 5];
        many.purgify();
        // SAFETY: the wipe initialised every byte; read in place, since a
        // copy of the value need not keep its padding.
        let bytes = unsafe { core::slice::from_raw_parts(one.as_ptr() as *const u8, 16) };
        let words: [u16; 5] = unsafe { core::mem::transmute(many) };
        assert_eq!((bytes, words), (&[0u8; 16][..], [0; 5]));
    }

    #[test]
    fn atomics_end_at_zero() {
        let mut all = (
            AtomicU8::new(1),
            AtomicI8::new(-1),
            AtomicBool::new(true),
            AtomicU16::new(2),
            AtomicI16::new(-2),
            AtomicU32::new(3),
            AtomicI32::new(-3),
            AtomicU64::new(4),
            AtomicI64::new(-4),
            AtomicUsize::new(5),
            AtomicIsize::new(-5),
        );
        let mut target = 7u8;
        let mut ptr = AtomicPtr::new(&mut target);
        all.purgify();
        ptr.purgify();
        let values = [
            all.0.into_inner() as i64,
            all.1.into_inner() as i64,
            all.2.into_inner() as i64,
            all.3.into_inner() as i64,
            all.4.into_inner() as i64,
            all.5.into_inner() as i64,
            all.6.into_inner() as i64,
            all.7.into_inner() as i64,
            all.8.into_inner(),
            all.9.into_inner() as i64,
            all.10.into_inner() as i64,
        ];
        assert_eq!(values, [0; 11]);
        assert!(ptr.into_inner().is_null());
    }
}
