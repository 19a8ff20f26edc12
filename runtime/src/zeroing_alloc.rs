//! `ZeroingAlloc`: a global allocator wrapper that zeroes every block
//! before it goes back to the allocator it wraps.

use core::alloc::{GlobalAlloc, Layout};
use core::mem::MaybeUninit;

use crate::wipe::{fence, volatile_zero};

/// Wraps any [`GlobalAlloc`] and zeroes every block before it is freed,
/// also the old block of a reallocation.
///
/// A wipe reaches a value where it lies, but not the blocks that a growing
/// `Vec` or `String` left behind: when one grows past its capacity (or
/// `shrink_to_fit`, `into_boxed_slice`, `into_boxed_str` give capacity
/// back) the allocator may move the bytes to a new block and free the old
/// one as it is. Under this allocator no freed block keeps its bytes:
///
/// ```
/// use purgify::ZeroingAlloc;
/// use std::alloc::System;
///
/// #[global_allocator]
/// static ALLOC: ZeroingAlloc<System> = ZeroingAlloc::new(System);
///
/// let mut secret = Vec::with_capacity(4);
/// secret.extend_from_slice(b"k3y!");
/// secret.push(b'?'); // moves to a larger block; the old one is zeroed
/// ```
///
/// - `dealloc` zeroes the whole block, then frees it.
/// - `realloc` never lets the wrapped allocator move a block itself: it
///   allocates the new block, copies, zeroes the old one and frees it. So a
///   block never grows in place, which costs a copy where the wrapped
///   allocator could have grown it.
/// - `alloc`, `alloc_zeroed` are the wrapped allocator's own.
///
/// The cost is one volatile pass over each block as it is freed (see the
/// project's `docs/bench.md`). Freed memory holds zeros; memory the process
/// never gave back (a block still live, a stack frame, a register) is not
/// this allocator's to wipe.
#[derive(Clone, Copy, Debug, Default)]
pub struct ZeroingAlloc<A>(A);

impl<A> ZeroingAlloc<A> {
    /// Wraps `inner`, which does the allocating.
    pub const fn new(inner: A) -> Self {
        ZeroingAlloc(inner)
    }

    /// The wrapped allocator.
    pub const fn inner(&self) -> &A {
        &self.0
    }
}

/// Zeroes the `size` bytes at `ptr`.
///
/// # Safety
///
/// `ptr` must point to `size` bytes that the caller may write.
#[inline]
unsafe fn zero_block(ptr: *mut u8, size: usize) {
    volatile_zero(core::slice::from_raw_parts_mut(
        ptr as *mut MaybeUninit<u8>,
        size,
    ));
    fence();
}

// SAFETY: every block comes from the wrapped allocator with the layout the
// caller asked for, and goes back to it with that layout; zeroing writes
// only inside a block the caller gave up.
unsafe impl<A: GlobalAlloc> GlobalAlloc for ZeroingAlloc<A> {
    #[inline]
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        self.0.alloc(layout)
    }

    #[inline]
    unsafe fn alloc_zeroed(&self, layout: Layout) -> *mut u8 {
        self.0.alloc_zeroed(layout)
    }

    #[inline]
    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        zero_block(ptr, layout.size());
        self.0.dealloc(ptr, layout);
    }

    unsafe fn realloc(&self, ptr: *mut u8, layout: Layout, new_size: usize) -> *mut u8 {
        // SAFETY: the caller guarantees that `new_size`, rounded up to the
        // alignment, does not overflow `isize`.
        let new_layout = Layout::from_size_align_unchecked(new_size, layout.align());
        let new = self.0.alloc(new_layout);
        if !new.is_null() {
            core::ptr::copy_nonoverlapping(ptr, new, layout.size().min(new_size));
            self.dealloc(ptr, layout);
        }
        new
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::cell::RefCell;
    use std::alloc::System;
    use std::vec::Vec;

    /// Forwards to `System`, recording the bytes of each block it frees.
    #[derive(Default)]
    struct Recorder(RefCell<Vec<Vec<u8>>>);

    unsafe impl GlobalAlloc for Recorder {
        unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
            System.alloc(layout)
        }
        unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
            let bytes = core::slice::from_raw_parts(ptr, layout.size()).to_vec();
            self.0.borrow_mut().push(bytes);
            System.dealloc(ptr, layout);
        }
    }

    #[test]
    fn freed_and_reallocated_blocks_reach_the_inner_allocator_zeroed() {
        let alloc = ZeroingAlloc::new(Recorder::default());
        unsafe {
            // (size, align, new size): growth, shrinking, the same size.
            for &(size, align, new_size) in &[(24, 8, 100), (64, 16, 8), (7, 1, 7)] {
                let layout = Layout::from_size_align(size, align).unwrap();
                let p = alloc.alloc(layout);
                core::ptr::write_bytes(p, 0xA5, size);
                let q = alloc.realloc(p, layout, new_size);
                assert!(!q.is_null());
                assert_eq!(q as usize % align, 0);
                let kept = size.min(new_size);
                let moved = core::slice::from_raw_parts(q, kept);
                assert!(moved.iter().all(|&b| b == 0xA5), "{:?}", moved);
                core::ptr::write_bytes(q, 0x5A, new_size);
                alloc.dealloc(q, Layout::from_size_align(new_size, align).unwrap());
                let freed = alloc.inner().0.borrow_mut().split_off(0);
                assert_eq!(freed.len(), 2);
                assert_eq!((freed[0].len(), freed[1].len()), (size, new_size));
                assert!(freed.iter().flatten().all(|&b| b == 0), "{:?}", freed);
            }
        }
    }
}
