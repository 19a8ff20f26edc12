//! `Purgify` and `PurgifyOnDrop` for the heap types of the `alloc` crate:
//! `Vec`, `String` and `Box` (`Box<str>` and `Box<[T]>` included).

use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec::Vec;

use crate::wipe::{bytes_of, fence, volatile_zero};
use crate::{Purgify, PurgifyOnDrop};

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
        fence();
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

// Dropping a `Box` drops its `T` where it lies. Not `Vec<T>`: its spare
// capacity may still hold the bytes of elements moved out of it, which no
// drop reaches.
impl<T: PurgifyOnDrop + ?Sized> PurgifyOnDrop for Box<T> {}

#[cfg(test)]
mod tests {
    use super::*;
    use alloc::vec;
    use core::marker::PhantomData;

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

    #[test]
    fn boxed_str_keeps_its_length_and_holds_zeros() {
        let mut s: Box<str> = String::from("hunter2").into_boxed_str();
        s.purgify();
        assert_eq!(s.as_bytes(), &[0u8; 7]);
    }
}
