//! `Scanner`: the global allocator of a test binary, which shows the armed
//! checks every block their threads allocate and every block freed.

use core::alloc::{GlobalAlloc, Layout};
use core::cell::Cell;
use core::sync::atomic::Ordering;

use super::site;
use super::state::{self, find, Entry, Place, RawHit, ARMED};

/// What the allocator knows of the current thread.
#[derive(Clone, Copy)]
pub(crate) struct Thread {
    /// The slot of the check armed on this thread.
    pub check: Option<usize>,
    /// Whether that check captures a backtrace at each allocation.
    pub backtraces: bool,
    /// Set while the allocator itself runs on this thread: what it
    /// allocates and frees then (a backtrace) is neither tracked nor
    /// scanned, and goes straight to the wrapped allocator.
    pub busy: bool,
}

const IDLE: Thread = Thread {
    check: None,
    backtraces: false,
    busy: false,
};

std::thread_local! {
    // A constant and no destructor: reading it never allocates and works
    // to the thread's last moment.
    static THREAD: Cell<Thread> = const { Cell::new(IDLE) };
}

/// This thread's state; busy (so left alone) where it cannot be read.
pub(crate) fn thread() -> Thread {
    THREAD
        .try_with(Cell::get)
        .unwrap_or(Thread { busy: true, ..IDLE })
}

pub(crate) fn set_thread(t: Thread) {
    let _ = THREAD.try_with(|c| c.set(t));
}

/// Marks the thread busy until dropped, unless it already was.
struct Busy(Option<Thread>);

impl Busy {
    fn enter() -> Busy {
        let t = thread();
        if t.busy {
            return Busy(None);
        }
        set_thread(Thread { busy: true, ..t });
        Busy(Some(t))
    }
}

impl Drop for Busy {
    fn drop(&mut self) {
        if let Some(t) = self.0 {
            set_thread(t);
        }
    }
}

/// Runs `f` with the thread marked busy: what it frees is not scanned.
pub(crate) fn quietly<R>(f: impl FnOnce() -> R) -> R {
    let _busy = Busy::enter();
    f()
}

/// A global allocator for test binaries that wraps any [`GlobalAlloc`] and
/// lets [`assert_no_trace`](super::assert_no_trace) and [`Check`](super::Check)
/// see the blocks that a check's code allocates and frees.
///
/// ```
/// use purgify::testing::Scanner;
/// use std::alloc::System;
///
/// #[global_allocator]
/// static ALLOC: Scanner<System> = Scanner::new(System);
/// ```
///
/// While no check is armed, each call costs one load and one branch beyond
/// the wrapped allocator's own. While one is armed on any thread, frees
/// look the block up in the table of tracked blocks, and a reallocation
/// always moves the block (allocate, copy, free), so that the check sees
/// the old block as a move would leave it.
#[derive(Clone, Copy, Debug, Default)]
pub struct Scanner<A>(A);

impl<A> Scanner<A> {
    /// Wraps `inner`, which does the allocating.
    pub const fn new(inner: A) -> Self {
        Scanner(inner)
    }

    /// The wrapped allocator.
    pub const fn inner(&self) -> &A {
        &self.0
    }
}

// SAFETY: every block comes from the wrapped allocator with the layout the
// caller asked for and goes back to it with that layout; the checks only
// read a block, and only while the caller still owns it.
unsafe impl<A: GlobalAlloc> GlobalAlloc for Scanner<A> {
    #[inline]
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        let p = self.0.alloc(layout);
        if ARMED.load(Ordering::Relaxed) != 0 {
            allocated(p, layout.size());
        }
        p
    }

    #[inline]
    unsafe fn alloc_zeroed(&self, layout: Layout) -> *mut u8 {
        let p = self.0.alloc_zeroed(layout);
        if ARMED.load(Ordering::Relaxed) != 0 {
            allocated(p, layout.size());
        }
        p
    }

    #[inline]
    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        if ARMED.load(Ordering::Relaxed) != 0 {
            freeing(ptr, layout.size());
        }
        self.0.dealloc(ptr, layout);
    }

    #[inline]
    unsafe fn realloc(&self, ptr: *mut u8, layout: Layout, new_size: usize) -> *mut u8 {
        if ARMED.load(Ordering::Relaxed) == 0 {
            return self.0.realloc(ptr, layout, new_size);
        }
        moving_realloc(self, ptr, layout, new_size)
    }
}

#[cold]
#[inline(never)]
unsafe fn moving_realloc<A: GlobalAlloc>(
    alloc: &Scanner<A>,
    ptr: *mut u8,
    layout: Layout,
    new_size: usize,
) -> *mut u8 {
    // SAFETY: the caller guarantees that `new_size`, rounded up to the
    // alignment, does not overflow `isize`.
    let new_layout = Layout::from_size_align_unchecked(new_size, layout.align());
    let new = alloc.alloc(new_layout);
    if !new.is_null() {
        core::ptr::copy_nonoverlapping(ptr, new, layout.size().min(new_size));
        alloc.dealloc(ptr, layout);
    }
    new
}

/// Tracks a block the thread's armed check allocated.
#[cold]
#[inline(never)]
fn allocated(ptr: *mut u8, size: usize) {
    let t = thread();
    let check = match t.check {
        Some(check) if !t.busy && !ptr.is_null() => check,
        _ => return,
    };
    let _busy = Busy::enter();
    // Before the lock: capturing allocates.
    let trace = if t.backtraces {
        site::capture()
    } else {
        core::ptr::null_mut()
    };
    let entry = Entry {
        addr: ptr as usize,
        size,
        check,
        trace,
    };
    let tracked = {
        let mut s = state::lock();
        let tracked = s.insert(entry);
        let slot = &mut s.slots[check];
        slot.allocs += 1;
        if !tracked {
            slot.untracked += 1;
        }
        tracked
    };
    if !tracked {
        // SAFETY: the table did not take the trace.
        unsafe { site::discard(trace) };
    }
}

/// Scans a block about to be freed, for the check that allocated it or,
/// if none did, for the check armed on this thread.
#[cold]
#[inline(never)]
unsafe fn freeing(ptr: *mut u8, size: usize) {
    let t = thread();
    if t.busy {
        return;
    }
    let _busy = Busy::enter();
    let left = {
        let mut s = state::lock();
        let entry = s.remove(ptr as usize);
        let check = entry.map(|e| e.check).or(t.check);
        let trace = entry.map_or(core::ptr::null_mut(), |e| e.trace);
        match check {
            None => trace,
            Some(check) => {
                let slot = &mut s.slots[check];
                // SAFETY: a tracked block's check is armed (disarming takes
                // its blocks out of the table), and so is this thread's;
                // the caller still owns the block.
                match find(ptr, size, slot.secret()) {
                    Some(offset) => slot.record(RawHit {
                        place: Place::Freed,
                        size,
                        offset,
                        trace,
                    }),
                    None => trace,
                }
            }
        }
    };
    // After the lock: freeing a backtrace calls the allocator.
    site::discard(left);
}
