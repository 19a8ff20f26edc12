//! Wiping users' own plain types byte by byte: the `ZeroDefault` marker,
//! `impl_purgify_zeroed!` and the unchecked `purgify_bytes`.

use crate::wipe::zero_all;

/// Marker for plain `Copy` types whose all-zero bytes are their default.
///
/// Such a type is wiped by zeroing every byte of it, padding included,
/// with volatile writes: [`purgify_zeroed`] does it, and
/// [`impl_purgify_zeroed!`](crate::impl_purgify_zeroed) implements
/// [`Purgify`](crate::Purgify) with it. Unlike a field-by-field wipe (the
/// derive), this reaches the padding between fields too.
///
/// ```
/// use purgify::{impl_purgify_zeroed, Purgify, ZeroDefault};
///
/// #[derive(Clone, Copy, Default, PartialEq, Debug)]
/// #[repr(C)]
/// struct Header {
///     kind: u8,
///     key: [u8; 16],
///     len: u32,
/// }
///
/// // SAFETY: every field is an integer or an array of them, so all-zero
/// // bytes are a valid `Header`, and they are `Header::default()`.
/// unsafe impl ZeroDefault for Header {}
/// impl_purgify_zeroed!(Header);
///
/// let mut h = Header { kind: 1, key: [7; 16], len: 16 };
/// h.purgify();
/// assert_eq!(h, Header::default());
/// ```
///
/// # Safety
///
/// Implement it only for a type whose value with every byte zero is valid
/// and equal to `Self::default()`: integers, floats, `bool`, `char`,
/// `Option` of a reference or a `NonZero*` integer, arrays and `repr(C)` or
/// plain structs of such fields. Never for a type that holds a reference, a
/// `NonNull`, a `NonZero*` outside an `Option`, a function pointer or an
/// enum without a zero discriminant: the wipe would write a value that must
/// not exist, which is undefined behaviour.
pub unsafe trait ZeroDefault: Copy + Default {}

/// Zeroes every byte of `value`, padding included, with volatile writes
/// followed by a compiler fence; `value` is then `T::default()`.
#[inline]
pub fn purgify_zeroed<T: ZeroDefault>(value: &mut T) {
    // SAFETY: `ZeroDefault` promises that all-zero bytes are a valid `T`,
    // and `T: Copy` has no drop glue.
    unsafe { zero_all(core::slice::from_mut(value)) };
}

/// [`purgify_zeroed`] for every element of `values`, with one fence.
#[inline]
pub fn purgify_zeroed_slice<T: ZeroDefault>(values: &mut [T]) {
    // SAFETY: as for `purgify_zeroed`.
    unsafe { zero_all(values) };
}

/// Implements [`Purgify`](crate::Purgify) for types that implement
/// [`ZeroDefault`], by [`purgify_zeroed`].
///
/// A macro rather than a blanket `impl<T: ZeroDefault> Purgify for T`: the
/// compiler refuses that blanket impl beside the one for `Box<T>`, since a
/// crate may implement its own traits for `Box` of its own types.
#[macro_export]
macro_rules! impl_purgify_zeroed {
    ($($t:ty),+ $(,)?) => {$(
        impl $crate::Purgify for $t {
            #[inline]
            fn purgify(&mut self) {
                $crate::purgify_zeroed(self);
            }

            #[inline]
            fn purgify_slice(slice: &mut [Self]) {
                $crate::purgify_zeroed_slice(slice);
            }
        }
    )+};
}

/// Zeroes every byte of `*value`, padding included, with volatile writes
/// followed by a compiler fence, without dropping what was there.
///
/// For FFI structs and other plain data that has no `Purgify` impl and
/// cannot have one. For a type that can, prefer [`ZeroDefault`], whose
/// promise is made once, where the type is defined.
///
/// ```
/// #[repr(C)]
/// struct Session {
///     id: u32,
///     key: [u8; 32],
///     peer: *const u8,
/// }
///
/// let mut s = Session { id: 9, key: [0xA5; 32], peer: core::ptr::null() };
/// // SAFETY: integers, byte arrays and a raw pointer are valid at all-zero
/// // bytes, and `Session` owns nothing.
/// unsafe { purgify::purgify_bytes(&mut s) };
/// assert_eq!((s.id, s.key, s.peer.is_null()), (0, [0; 32], true));
/// ```
///
/// # Safety
///
/// The caller must guarantee that:
///
/// - a `T` whose every byte is zero is a valid value, or that a valid value
///   is written over `*value` (with [`core::ptr::write`]) before it is read,
///   borrowed or dropped again. References, `Box`, `Vec`, `String`,
///   `NonNull`, `NonZero*`, function pointers and enums without a zero
///   discriminant are not valid at all-zero bytes; a type that holds one
///   must not be left so;
/// - nothing else reads or writes `*value` during the call (guaranteed by
///   the `&mut`).
///
/// Not undefined behaviour, but lost: whatever `*value` owned (heap memory,
/// handles) is neither dropped nor wiped; it leaks as it is.
#[inline]
pub unsafe fn purgify_bytes<T>(value: &mut T) {
    zero_all(core::slice::from_mut(value));
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::Purgify;

    #[derive(Clone, Copy, Default, PartialEq, Debug)]
    #[repr(C)]
    struct Padded {
        tag: u8,
        value: u64,
        flag: bool,
    }

    // SAFETY: integers and a `bool`, all valid at zero, which is the default.
    unsafe impl ZeroDefault for Padded {}
    crate::impl_purgify_zeroed!(Padded);

    /// The bytes of `value`, padding included.
    fn bytes<T>(value: &T) -> &[u8] {
        // SAFETY: only read after a byte wipe, which wrote every byte.
        unsafe {
            core::slice::from_raw_parts(value as *const T as *const u8, core::mem::size_of::<T>())
        }
    }

    fn filled() -> Padded {
        let mut p = Padded::default();
        // SAFETY: 0x01 in every byte is a valid `Padded` (`flag` is true).
        unsafe { core::ptr::write_bytes(&mut p as *mut Padded as *mut u8, 1, 24) };
        p
    }

    #[test]
    fn zero_default_types_are_zeroed_padding_included() {
        let mut one = filled();
        one.purgify();
        let mut many = [filled(); 3];
        many.purgify();
        let mut raw = filled();
        // SAFETY: all-zero bytes are a valid `Padded`.
        unsafe { purgify_bytes(&mut raw) };
        for p in [&one, &many[0], &many[2], &raw] {
            assert_eq!(*p, Padded::default());
            assert!(bytes(p).iter().all(|&b| b == 0), "{:?}", bytes(p));
        }
    }
}
