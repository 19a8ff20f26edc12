//! What the armed checks share: a slot per check (its secret and its hits)
//! and the table of the blocks they allocated. Fixed storage in one static,
//! behind one spin lock. While the lock is held nothing allocates, frees,
//! captures a backtrace or panics: only the table, the slots and the bytes
//! of a block being scanned are touched.

use core::cell::UnsafeCell;
use core::sync::atomic::{AtomicBool, AtomicUsize, Ordering};

/// Checks armed at once, on all threads together.
pub(crate) const MAX_CHECKS: usize = 64;
/// Live blocks tracked at once, for all checks together; the table is twice
/// as large, so that probes stay short.
pub(crate) const MAX_BLOCKS: usize = 1 << 15;
const TABLE_BITS: u32 = 16;
const TABLE_SIZE: usize = 1 << TABLE_BITS;
/// Hits a check keeps in detail; the others are counted.
pub(crate) const MAX_HITS: usize = 32;

/// How many checks are armed: the allocator's one branch reads it.
pub(crate) static ARMED: AtomicUsize = AtomicUsize::new(0);

/// Where a hit was found.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Place {
    /// In a block freed while the check ran.
    Freed,
    /// In a block allocated while the check ran and still live at its end.
    Live,
    /// In the part of the checking thread's stack that the check scanned.
    Stack,
}

/// A hit as the allocator records it; `trace` owns a captured backtrace
/// (see `site.rs`) or is null.
#[derive(Clone, Copy)]
pub(crate) struct RawHit {
    pub place: Place,
    pub size: usize,
    pub offset: usize,
    pub trace: *mut (),
}

const NO_HIT: RawHit = RawHit {
    place: Place::Freed,
    size: 0,
    offset: 0,
    trace: core::ptr::null_mut(),
};

#[derive(Clone, Copy)]
pub(crate) struct Slot {
    pub armed: bool,
    secret: *const u8,
    secret_len: usize,
    /// Blocks the check's thread allocated while armed (the arming probe's
    /// included).
    pub allocs: usize,
    /// Of those, the ones the full table could not take.
    pub untracked: usize,
    /// Every hit; the first `MAX_HITS` are in `hits`.
    pub hit_count: usize,
    pub hits: [RawHit; MAX_HITS],
}

const FREE_SLOT: Slot = Slot {
    armed: false,
    secret: core::ptr::null(),
    secret_len: 0,
    allocs: 0,
    untracked: 0,
    hit_count: 0,
    hits: [NO_HIT; MAX_HITS],
};

impl Slot {
    pub const FREE: Slot = FREE_SLOT;

    /// An armed slot that looks for `secret`, which the caller keeps
    /// borrowed until it disarms the slot.
    pub fn armed(secret: &[u8]) -> Slot {
        Slot {
            armed: true,
            secret: secret.as_ptr(),
            secret_len: secret.len(),
            ..FREE_SLOT
        }
    }

    /// The secret this check looks for.
    ///
    /// # Safety
    ///
    /// The slot must be armed: the check that armed it borrows the secret
    /// until it disarms the slot, under the lock.
    pub unsafe fn secret(&self) -> &[u8] {
        core::slice::from_raw_parts(self.secret, self.secret_len)
    }

    /// Records a hit; returns the trace if the hit list was full and it
    /// was not kept.
    pub fn record(&mut self, hit: RawHit) -> *mut () {
        self.hit_count += 1;
        match self.hits.get_mut(self.hit_count - 1) {
            Some(place) => {
                *place = hit;
                core::ptr::null_mut()
            }
            None => hit.trace,
        }
    }
}

/// A block that a check's thread allocated while armed.
#[derive(Clone, Copy)]
pub(crate) struct Entry {
    /// 0 marks an empty place.
    pub addr: usize,
    pub size: usize,
    pub check: usize,
    pub trace: *mut (),
}

impl Entry {
    pub const EMPTY: Entry = Entry {
        addr: 0,
        size: 0,
        check: 0,
        trace: core::ptr::null_mut(),
    };
}

const EMPTY: Entry = Entry::EMPTY;

pub(crate) struct State {
    pub slots: [Slot; MAX_CHECKS],
    table: [Entry; TABLE_SIZE],
    tracked: usize,
}

struct Shared {
    locked: AtomicBool,
    state: UnsafeCell<State>,
}

// SAFETY: `state` is only reached through `lock`, which lets one thread at
// a time in; the raw pointers in it are owned by the state, not shared.
unsafe impl Sync for Shared {}

// All zero bytes, so it costs no memory until a check touches it: about
// 2 MiB of table and 70 KiB of slots on a 64-bit target.
static SHARED: Shared = Shared {
    locked: AtomicBool::new(false),
    state: UnsafeCell::new(State {
        slots: [FREE_SLOT; MAX_CHECKS],
        table: [EMPTY; TABLE_SIZE],
        tracked: 0,
    }),
};

/// The state, held until dropped.
pub(crate) struct Locked(());

impl core::ops::Deref for Locked {
    type Target = State;
    fn deref(&self) -> &State {
        // SAFETY: the lock is held for as long as `self` lives.
        unsafe { &*SHARED.state.get() }
    }
}

impl core::ops::DerefMut for Locked {
    fn deref_mut(&mut self) -> &mut State {
        // SAFETY: as above, and `&mut self` is the only way in.
        unsafe { &mut *SHARED.state.get() }
    }
}

impl Drop for Locked {
    fn drop(&mut self) {
        SHARED.locked.store(false, Ordering::Release);
    }
}

/// Takes the lock. A spin lock: it needs no storage and no system call, and
/// is held for a table probe or a scan of one block. A thread that waits
/// long gives up its time slice, so that a holder that was preempted runs.
pub(crate) fn lock() -> Locked {
    let mut spins = 0u32;
    while SHARED
        .locked
        .compare_exchange_weak(false, true, Ordering::Acquire, Ordering::Relaxed)
        .is_err()
    {
        spins += 1;
        if spins < 64 {
            core::hint::spin_loop();
        } else {
            std::thread::yield_now();
        }
    }
    Locked(())
}

fn home(addr: usize) -> usize {
    let h = ((addr as u64) >> 4).wrapping_mul(0x9E37_79B9_7F4A_7C15);
    (h >> (64 - TABLE_BITS)) as usize
}

impl State {
    /// Tracks a block; false if the table is full.
    pub fn insert(&mut self, entry: Entry) -> bool {
        if self.tracked == MAX_BLOCKS {
            return false;
        }
        let mut i = home(entry.addr);
        while self.table[i].addr != 0 {
            i = (i + 1) % TABLE_SIZE;
        }
        self.table[i] = entry;
        self.tracked += 1;
        true
    }

    /// Stops tracking the block at `addr` and returns it, if it was tracked.
    pub fn remove(&mut self, addr: usize) -> Option<Entry> {
        if self.tracked == 0 {
            return None;
        }
        let mut i = home(addr);
        loop {
            match self.table[i].addr {
                0 => return None,
                a if a == addr => break,
                _ => i = (i + 1) % TABLE_SIZE,
            }
        }
        Some(self.take(i))
    }

    /// Empties place `i`, moving later entries of its run back so that
    /// every entry stays reachable from its home (linear probing without
    /// tombstones).
    fn take(&mut self, i: usize) -> Entry {
        let taken = self.table[i];
        let mut hole = i;
        let mut j = i;
        loop {
            j = (j + 1) % TABLE_SIZE;
            let addr = self.table[j].addr;
            if addr == 0 {
                break;
            }
            // The entry at `j` may fill the hole if its home is not in the
            // cyclic range (hole, j].
            let h = home(addr);
            let in_range = if hole < j {
                hole < h && h <= j
            } else {
                hole < h || h <= j
            };
            if !in_range {
                self.table[hole] = self.table[j];
                hole = j;
            }
        }
        self.table[hole] = EMPTY;
        self.tracked -= 1;
        taken
    }

    /// Takes up to `out.len()` entries of `check` out of the table and
    /// returns how many. Each one is handed to `visit` before it is taken.
    pub fn take_of_check(&mut self, check: usize, out: &mut [Entry]) -> usize {
        let mut n = 0;
        let mut i = 0;
        while i < TABLE_SIZE && n < out.len() && self.tracked > 0 {
            let e = self.table[i];
            if e.addr != 0 && e.check == check {
                out[n] = self.take(i);
                n += 1;
                // An entry from later in the run may now be at `i`.
            } else {
                i += 1;
            }
        }
        n
    }
}

/// Where `needle` first occurs in the `len` bytes at `ptr`.
///
/// # Safety
///
/// `ptr` must be readable for `len` bytes.
pub(crate) unsafe fn find(ptr: *const u8, len: usize, needle: &[u8]) -> Option<usize> {
    let first = *needle.first()?;
    if len < needle.len() {
        return None;
    }
    let hay = core::slice::from_raw_parts(ptr, len);
    let last_start = len - needle.len();
    let mut from = 0;
    while from <= last_start {
        let at = from + position_of(&hay[from..=last_start], first)?;
        if &hay[at..at + needle.len()] == needle {
            return Some(at);
        }
        from = at + 1;
    }
    None
}

/// Where `byte` first occurs in `hay`, looked for eight bytes at a time.
fn position_of(hay: &[u8], byte: u8) -> Option<usize> {
    const ONES: u64 = 0x0101_0101_0101_0101;
    const HIGHS: u64 = 0x8080_8080_8080_8080;
    let pattern = ONES * u64::from(byte);
    let mut chunks = hay.chunks_exact(8);
    let mut base = 0;
    for chunk in &mut chunks {
        let mut word = [0u8; 8];
        word.copy_from_slice(chunk);
        // Zero where a byte of the chunk is `byte`; the test below is
        // non-zero exactly when some byte of `x` is zero.
        let x = u64::from_ne_bytes(word) ^ pattern;
        if x.wrapping_sub(ONES) & !x & HIGHS != 0 {
            return chunk.iter().position(|&b| b == byte).map(|i| base + i);
        }
        base += 8;
    }
    let rest = chunks.remainder();
    rest.iter().position(|&b| b == byte).map(|i| base + i)
}

#[cfg(test)]
mod tests {
    use super::*;

    /// Addresses past any heap, `n` of them with the same home.
    fn colliding(n: usize) -> std::vec::Vec<usize> {
        let base = 0x7f00_0000_0000usize;
        let want = home(base);
        (0..1 << 20)
            .map(|i| base + i * 16)
            .filter(|&a| home(a) == want)
            .take(n)
            .collect()
    }

    #[test]
    fn the_table_finds_every_entry_after_removals_in_a_run() {
        let addrs = colliding(5);
        // Neighbours whose homes follow, so that the run holds other homes.
        let next: std::vec::Vec<usize> = (0..1 << 20)
            .map(|i| 0x7e00_0000_0000usize + i * 16)
            .filter(|&a| home(a) == (home(addrs[0]) + 2) % TABLE_SIZE)
            .take(2)
            .collect();
        let check = MAX_CHECKS - 1;
        let mut s = lock();
        for (i, &addr) in addrs.iter().chain(&next).enumerate() {
            let entry = Entry {
                addr,
                size: i,
                check,
                trace: core::ptr::null_mut(),
            };
            assert!(s.insert(entry));
        }
        assert_eq!(s.remove(addrs[1]).map(|e| e.size), Some(1));
        assert!(s.remove(addrs[1]).is_none());
        assert_eq!(s.remove(next[1]).map(|e| e.size), Some(6));
        for (i, &addr) in addrs.iter().enumerate().filter(|&(i, _)| i != 1) {
            assert_eq!(s.remove(addr).map(|e| e.size), Some(i), "entry {}", i);
        }
        let mut out = [Entry::EMPTY; 4];
        assert_eq!(s.take_of_check(check, &mut out), 1);
        assert_eq!((out[0].addr, out[0].size), (next[0], 5));
        assert_eq!(s.take_of_check(check, &mut out), 0);
    }

    #[test]
    fn find_locates_the_first_occurrence() {
        let hay = b"xxabcabcab";
        let at = |needle: &[u8]| unsafe { find(hay.as_ptr(), hay.len(), needle) };
        assert_eq!(at(b"abc"), Some(2));
        assert_eq!(at(b"cab"), Some(4));
        assert_eq!(at(b"abd"), None);
        assert_eq!(at(b"bab"), None);
        assert_eq!(at(b"xxabcabcabx"), None);
        assert_eq!(at(b""), None);
        // Past the first words, at every offset of a word and in the tail.
        for len in [8, 9, 31, 64, 67] {
            for pos in 0..len - 2 {
                let mut hay = std::vec![0x80u8; len];
                hay[pos..pos + 3].copy_from_slice(b"\x01\x7f\x81");
                let found = unsafe { find(hay.as_ptr(), len, b"\x01\x7f\x81") };
                assert_eq!(found, Some(pos), "len {} pos {}", len, pos);
                assert_eq!(unsafe { find(hay.as_ptr(), len, b"\x7f\x01") }, None);
            }
        }
    }
}
