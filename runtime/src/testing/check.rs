//! Arming a check on the current thread, and what it leaves at the end.

use core::alloc::Layout;
use core::sync::atomic::{AtomicPtr, Ordering};
use std::vec::Vec;

use super::report::{Hit, Report, StackScan};
use super::scanner::{quietly, set_thread, thread, Thread};
use super::site::{self, Site};
use super::state::{self, find, Entry, Place, RawHit, Slot, ARMED};

/// Where the arming probe's block goes, so that the optimiser cannot
/// remove the allocation.
static PROBE: AtomicPtr<u8> = AtomicPtr::new(core::ptr::null_mut());

/// A check armed on this thread; disarmed when dropped, also by a panic.
pub(crate) struct Armed {
    check: usize,
    backtraces: bool,
    done: bool,
}

impl Armed {
    /// Arms a check for `secret` on this thread. The secret must outlive
    /// the returned value, which the caller keeps on its stack.
    pub fn arm(secret: &[u8], backtraces: bool) -> Armed {
        assert!(
            thread().check.is_none(),
            "purgify::testing: a check is already running on this thread (checks do not nest)"
        );
        let check = loop {
            let free = {
                let mut s = state::lock();
                let free = s.slots.iter().position(|slot| !slot.armed);
                if let Some(i) = free {
                    s.slots[i] = Slot::armed(secret);
                }
                free
            };
            match free {
                Some(check) => break check,
                // Every slot is taken: the checks that hold them end on
                // their own, so wait for one of them.
                None => std::thread::sleep(std::time::Duration::from_millis(1)),
            }
        };
        ARMED.fetch_add(1, Ordering::SeqCst);
        set_thread(Thread {
            check: Some(check),
            backtraces,
            busy: false,
        });
        let mut armed = Armed {
            check,
            backtraces,
            done: false,
        };
        if !armed.probe() {
            drop(armed.finish(true));
            panic!(
                "purgify::testing: the global allocator is not `purgify::testing::Scanner`; \
                 add `#[global_allocator] static ALLOC: purgify::testing::Scanner<std::alloc::System> \
                 = purgify::testing::Scanner::new(std::alloc::System);` to the test crate"
            );
        }
        armed
    }

    /// Whether the global allocator tracks this thread's blocks.
    fn probe(&mut self) -> bool {
        let layout = Layout::new::<u64>();
        // SAFETY: a non-zero size; the block is zeroed before it is freed,
        // so that it holds no secret.
        unsafe {
            let p = std::alloc::alloc(layout);
            if p.is_null() {
                std::alloc::handle_alloc_error(layout);
            }
            p.write_bytes(0, layout.size());
            PROBE.store(p, Ordering::Relaxed);
            let seen = state::lock().slots[self.check].allocs;
            std::alloc::dealloc(PROBE.swap(core::ptr::null_mut(), Ordering::Relaxed), layout);
            seen > 0
        }
    }

    /// Disarms the check and gathers its hits; with `allow_live`, the
    /// blocks still live are not scanned.
    pub fn finish(&mut self, allow_live: bool) -> Finished {
        assert!(!self.done);
        self.done = true;
        set_thread(Thread {
            check: None,
            backtraces: false,
            busy: false,
        });
        quietly(|| self.take_live_blocks(allow_live));
        let slot = {
            let mut s = state::lock();
            let slot = s.slots[self.check];
            s.slots[self.check] = Slot::FREE;
            slot
        };
        ARMED.fetch_sub(1, Ordering::SeqCst);
        Finished {
            slot,
            backtraces: self.backtraces,
        }
    }

    /// Takes the check's blocks out of the table, scanning each while it
    /// is sure to be live: a thread that frees one takes it out first,
    /// under the same lock.
    fn take_live_blocks(&self, allow_live: bool) {
        const BATCH: usize = 64;
        loop {
            let mut left = [core::ptr::null_mut(); BATCH];
            let taken = {
                let mut s = state::lock();
                let mut batch = [Entry::EMPTY; BATCH];
                let taken = s.take_of_check(self.check, &mut batch);
                let slot = &mut s.slots[self.check];
                for (e, left) in batch[..taken].iter().zip(left.iter_mut()) {
                    // SAFETY: the block was still in the table, so it is
                    // live; the slot is armed.
                    let offset = if allow_live {
                        None
                    } else {
                        unsafe { find(e.addr as *const u8, e.size, slot.secret()) }
                    };
                    *left = match offset {
                        Some(offset) => slot.record(RawHit {
                            place: Place::Live,
                            size: e.size,
                            offset,
                            trace: e.trace,
                        }),
                        None => e.trace,
                    };
                }
                taken
            };
            for trace in left {
                // SAFETY: taken out of the table and not kept in a hit.
                unsafe { site::discard(trace) };
            }
            if taken < BATCH {
                break;
            }
        }
    }
}

impl Drop for Armed {
    fn drop(&mut self) {
        if !self.done {
            drop(self.finish(true));
        }
    }
}

/// A disarmed check's slot, whose hits own their backtraces.
pub(crate) struct Finished {
    slot: Slot,
    backtraces: bool,
}

impl Finished {
    /// The report, with the stack's hits after the heap's.
    pub fn report(mut self, stack: StackScan, on_stack: &[usize], stack_hits: usize) -> Report {
        let hit_count = self.slot.hit_count + stack_hits;
        let kept = self.slot.hit_count.min(self.slot.hits.len());
        let mut hits: Vec<Hit> = Vec::with_capacity(kept + on_stack.len());
        for raw in &mut self.slot.hits[..kept] {
            let trace = core::mem::replace(&mut raw.trace, core::ptr::null_mut());
            hits.push(Hit {
                place: raw.place,
                size: raw.size,
                offset: raw.offset,
                // SAFETY: each trace is owned by one hit, taken once.
                site: unsafe { Site::from_raw(trace, self.backtraces) },
            });
        }
        self.slot.hit_count = 0;
        let size = match stack {
            StackScan::Scanned(bytes) => bytes,
            _ => 0,
        };
        for &offset in on_stack {
            hits.push(Hit {
                place: Place::Stack,
                size,
                offset,
                // SAFETY: null owns nothing.
                site: unsafe { Site::from_raw(core::ptr::null_mut(), false) },
            });
        }
        Report {
            hit_count,
            hits,
            // Less the arming probe.
            allocations: self.slot.allocs.saturating_sub(1),
            untracked: self.slot.untracked,
            stack,
        }
    }
}

impl Drop for Finished {
    fn drop(&mut self) {
        let kept = self.slot.hit_count.min(self.slot.hits.len());
        for raw in &self.slot.hits[..kept] {
            // SAFETY: not taken by `report`, which empties the list.
            unsafe { site::discard(raw.trace) };
        }
    }
}
