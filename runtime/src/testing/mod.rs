//! Checking that your secrets are gone: a leak check for your own tests
//! (feature `testing`).
//!
//! A wipe reaches a value where it lies. Whether your program leaves no
//! other copy behind (in a block that a growing `Vec` gave up, in a
//! `clone()` dropped unwiped, in a field marked `#[purgify(skip)]`, in a
//! `String` that `format!` built, in a library's buffer) is something only
//! a test of that program can tell. This module is that test: install
//! [`Scanner`] as the global allocator of a test binary, and
//! [`assert_no_trace`] runs a piece of your code and fails if the secret
//! bytes are left in memory it allocated or freed.
//!
//! ```toml
//! [dev-dependencies]
//! purgify = { version = "0.1", features = ["derive", "testing"] }
//! ```
//!
//! A test file (`tests/secrets.rs`), complete:
//!
//! ```rust,test_harness
//! use purgify::testing::{assert_no_trace, Check, Scanner};
//! use purgify::PurgifyOnDrop;
//! # #[cfg(not(feature = "derive"))]
//! # use purgify_derive::PurgifyOnDrop;
//! use std::alloc::System;
//!
//! // Every block of this test binary goes through the scanner.
//! #[global_allocator]
//! static ALLOC: Scanner<System> = Scanner::new(System);
//!
//! // What to look for: the secret's bytes, at least a few of them.
//! const PASSWORD: &str = "correct horse battery staple";
//!
//! #[derive(PurgifyOnDrop)]
//! struct Login {
//!     user: String,
//!     password: String,
//! }
//!
//! #[test]
//! fn login_leaves_no_trace() {
//!     assert_no_trace(PASSWORD.as_bytes(), || {
//!         let login = Login {
//!             user: "alice".to_string(),
//!             password: PASSWORD.to_string(),
//!         };
//!         drop(login); // wipes both strings
//!     });
//! }
//!
//! #[test]
//! fn a_plain_copy_is_found() {
//!     let report = Check::new().backtraces(true).run(PASSWORD.as_bytes(), || {
//!         let copy = PASSWORD.to_string(); // a `String` does not wipe itself
//!         drop(copy);
//!     });
//!     assert!(!report.is_clean());
//!     // `assert_no_trace` would fail with this report:
//!     println!("{}", report);
//! }
//! ```
//!
//! `cargo test -- --nocapture a_plain_copy` then shows the leak and where
//! the block was allocated:
//!
//! ```text
//! the secret was found 1 time(s):
//!   1. in a freed block of 28 bytes, at offset 0; allocated at:
//!        8: <T as alloc::slice::<impl [T]>::to_vec_in::ConvertVec>::to_vec
//!                  at /rustc/.../library/alloc/src/slice.rs:448:29
//!        ...
//!       15: <T as alloc::string::ToString>::to_string
//!                  at /rustc/.../library/alloc/src/string.rs:2894:9
//!       16: secrets::a_plain_copy_is_found::{{closure}}
//!                  at ./tests/secrets.rs:32:29
//!        ...
//! (1 block(s) allocated by the check's thread; stack not scanned)
//! ```
//!
//! # What a check sees
//!
//! [`assert_no_trace`]`(secret, f)` (or [`Check::assert`]) runs `f` on the
//! calling thread and fails if:
//!
//! - a block freed while `f` ran still held `secret` when it was freed, or
//! - a block allocated by this thread while `f` ran is still live when `f`
//!   returns and holds `secret` ([`Check::allow_live`] turns this off, for
//!   values that outlive `f` by design).
//!
//! [`Check::run`] returns the [`Report`] instead: each hit says whether
//! the block was freed or is still live, its size, the offset of the
//! secret in it, and where it was allocated (a backtrace captured at each
//! allocation if [`Check::backtraces`] is on).
//!
//! A block "holds" the secret if it contains all of its bytes, in order,
//! at one place: pick a secret of a dozen bytes or more that occurs
//! nowhere else (an all-zero secret is refused: a wiped block is all
//! zeros). While a check runs, every reallocation moves its block
//! (allocate, copy, free the old one), so a `Vec` that grows shows the old
//! block as the wrapped allocator might have left it: allocators grow a
//! block in place when they can, but no program can count on that.
//!
//! # Threads
//!
//! Checks run under the test harness's parallel threads:
//!
//! - a check is armed on the thread that calls it, and sees the blocks
//!   *that thread* allocates while `f` runs, and every block that thread
//!   frees while `f` runs. Blocks allocated on threads that `f` spawns are
//!   not seen (run the code on the checking thread);
//! - a block allocated by a checking thread and freed on another thread
//!   while the check runs is scanned for that check when it is freed; one
//!   freed after the check ended is not scanned;
//! - every block belongs to at most one check: the one whose thread
//!   allocated it, else the one armed on the thread that frees it. So
//!   checks on several threads, looking for the same secret or different
//!   ones, never see or count each other's blocks;
//! - checks do not nest on one thread; up to 64 run at once in a process,
//!   and a 65th waits until one of them ends.
//!
//! The allocator never allocates through itself: what it needs is fixed
//! storage in a static (a table of 65,536 places for up to 32,768 tracked
//! live blocks, 2 MiB on a 64-bit target, plus 70 KiB for 64 checks of 32
//! detailed hits each), which costs nothing until a check touches it; a
//! captured backtrace is allocated from the wrapped allocator, passing the
//! scanner by (with [`Check::backtraces`], one per tracked block, a few
//! KiB each, freed with the block or at the end of the check). Its one
//! lock is held only to look a block up or to scan one, never across a
//! call into the wrapped allocator, a backtrace capture or anything that
//! can panic. If more than 32,768 blocks are live at once, the rest are
//! not tracked and the report says so (and is not clean).
//!
//! While no check is armed, the scanner costs one load and one branch per
//! call on top of the wrapped allocator (the figures are in the
//! repository's `docs/bench.md`). While one is armed anywhere, every free
//! in the process takes the lock, and the checking thread's frees are
//! scanned: a test binary, not a production allocator.
//!
//! # Backtraces
//!
//! [`Check::backtraces`] captures a `std::backtrace::Backtrace` at every
//! allocation of the check's thread (a few microseconds each), on Rust
//! 1.65 and later, where that type is stable (the build script tells);
//! on older compilers each hit says that backtraces need Rust 1.65. None
//! is captured while the thread panics (the panic hook holds the standard
//! library's backtrace lock); code inside `f` that captures or prints a
//! backtrace itself must not run with this option, for the same reason.
//! Symbols need debug information: `cargo test` has it, a release test
//! profile may not.
//!
//! # The stack (best effort)
//!
//! [`Check::scan_stack`]`(bytes)`, on Linux on x86-64 and AArch64, zeroes
//! up to `bytes` of the calling thread's stack below the current frame
//! before `f` runs, runs `f` there, and when `f` has returned looks for
//! the secret in what the frames of `f` and of the functions it called
//! left behind: a key moved by value (`let k2 = k;`, passed by value,
//! returned from a function), a local array that held it, a local held
//! across an early return by `?`, a temporary of `Box::new`. A hit has
//! the place [`Place::Stack`] and says how far below the top of the
//! scanned stretch the secret lay. Which copies a build leaves is the
//! compiler's choice: in the project's measurements a key array returned
//! from a function and wiped by the caller left a copy in a release build
//! and none in a debug one, while `let k2 = k;` and a key passed by value
//! left one in both. The check reports what the build it runs in leaves.
//! It can miss:
//!
//! - what lies deeper than `bytes` below the check's own frame (a deep
//!   call chain), or closer than 32 KiB to the end of the thread's stack;
//! - values held in registers only, and copies that a later call
//!   overwrote (frames reuse the same addresses: a secret in a frame that
//!   another call used afterwards is gone, which is also why it is not a
//!   leak that outlives `f`);
//! - values that `f` captured from its caller (they live in the caller's
//!   frame, above the scanned stretch).
//!
//! Elsewhere the option is ignored and the report says so.
//!
//! # What it proves, and what it cannot
//!
//! A clean report proves that, in this run of `f`, no heap block the
//! check saw held the secret's bytes when freed, no block it allocated
//! holds them at the end, and (with the stack scan) the scanned stretch
//! holds none. It cannot see:
//!
//! - registers, and copies the optimiser makes in them or in places it
//!   picks (build the test in the profile you ship: `cargo test --release`
//!   with your release settings, LTO included);
//! - memory outside the heap and the scanned stack: statics, memory a C
//!   library allocates with its own `malloc` (the scanner sees Rust's
//!   global allocator only), memory mapped by other means, other threads'
//!   stacks, the kernel, swap and core dumps;
//! - blocks allocated before the check and still live after it, and what
//!   other threads allocate;
//! - the secret in another form: encoded (hex, base64), split, or only
//!   partly present. Check each form you produce with its own check.
//!
//! The optimiser may also treat your code differently under a Rust global
//! allocator than under the system's `malloc`: the check observes the
//! build it runs in.
//!
//! # With `ZeroingAlloc`
//!
//! [`ZeroingAlloc`](crate::ZeroingAlloc) zeroes every block it frees. To
//! check a program that runs under it, put the scanner inside, so that it
//! sees each block after the zeroing:
//!
//! ```
//! use purgify::testing::{assert_no_trace, Scanner};
//! use purgify::ZeroingAlloc;
//! use std::alloc::System;
//!
//! #[global_allocator]
//! static ALLOC: ZeroingAlloc<Scanner<System>> = ZeroingAlloc::new(Scanner::new(System));
//!
//! fn main() {
//!     // A plain `Vec` that does not wipe itself: zeroed as it is freed.
//!     assert_no_trace(b"a key of sixteen", || drop(b"a key of sixteen".to_vec()));
//! }
//! ```
//!
//! Then freed blocks are clean (what is left to find is in live blocks and
//! on the stack). The other way round, `Scanner<ZeroingAlloc<System>>`,
//! shows what freed blocks held before they were zeroed: what the program
//! leaks without the zeroing allocator.
//!
//! # Example
//!
//! ```
//! use purgify::testing::{assert_no_trace, Check, Place, Scanner};
//! use purgify::Purgify;
//! use std::alloc::System;
//!
//! #[global_allocator]
//! static ALLOC: Scanner<System> = Scanner::new(System);
//!
//! const KEY: &[u8] = b"0123456789abcdef-key";
//!
//! fn main() {
//!     // Wiped before it is freed: no trace.
//!     assert_no_trace(KEY, || {
//!         let mut key = KEY.to_vec();
//!         key.purgify();
//!     });
//!     // Grown past its capacity: the old block keeps the key.
//!     let report = Check::new().run(KEY, || {
//!         let mut key = KEY.to_vec();
//!         key.reserve(1000);
//!         key.purgify();
//!     });
//!     assert!(!report.is_clean());
//!     assert_eq!(report.hits()[0].place(), Place::Freed);
//!     assert_eq!(report.hits()[0].size(), KEY.len());
//! }
//! ```

mod check;
mod report;
mod scanner;
mod site;
#[cfg(all(
    target_os = "linux",
    any(target_arch = "x86_64", target_arch = "aarch64")
))]
mod stack;
mod state;

pub use report::{Hit, Place, Report, Site};
pub use scanner::Scanner;

use check::Armed;
use report::StackScan;

/// Runs `f` and panics with the [`Report`] if it left `secret` in a block
/// it freed or in one it allocated that is still live; see the
/// [module docs](self).
///
/// # Panics
///
/// Also if `secret` is empty or all zeros, if `Scanner` is not the global
/// allocator, or if a check already runs on this thread. A panic in `f` is
/// passed on.
#[track_caller]
pub fn assert_no_trace<F: FnOnce()>(secret: &[u8], f: F) {
    Check::new().assert(secret, f);
}

/// A check with options: `Check::new().backtraces(true).run(secret, f)`.
#[derive(Clone, Copy, Debug, Default)]
pub struct Check {
    allow_live: bool,
    backtraces: bool,
    stack: usize,
}

impl Check {
    /// No live blocks allowed, no backtraces, no stack scan.
    pub const fn new() -> Check {
        Check {
            allow_live: false,
            backtraces: false,
            stack: 0,
        }
    }

    /// Whether blocks allocated by `f` and still live at its end may hold
    /// the secret (they are not scanned).
    pub const fn allow_live(mut self, allow: bool) -> Check {
        self.allow_live = allow;
        self
    }

    /// Whether to capture a backtrace at every allocation of the check's
    /// thread, so that a hit says where its block was made (Rust 1.65 and
    /// later).
    pub const fn backtraces(mut self, capture: bool) -> Check {
        self.backtraces = capture;
        self
    }

    /// Also scan up to `bytes` of the calling thread's stack below the
    /// current frame, where `f` ran (best effort, Linux on x86-64 and
    /// AArch64; 0 turns it off). 64 KiB covers a call chain of ordinary
    /// depth; the scan stops 32 KiB above the end of the thread's stack.
    pub const fn scan_stack(mut self, bytes: usize) -> Check {
        self.stack = bytes;
        self
    }

    /// Runs `f` and panics with the report unless it is clean.
    #[track_caller]
    pub fn assert<F: FnOnce()>(&self, secret: &[u8], f: F) {
        let report = self.run(secret, f);
        if !report.is_clean() {
            panic!("purgify::testing: the secret was left behind: {}", report);
        }
    }

    /// Runs `f` and returns what the check found.
    pub fn run<F: FnOnce()>(&self, secret: &[u8], f: F) -> Report {
        assert!(
            secret.iter().any(|&b| b != 0),
            "purgify::testing: the secret must hold a byte that is not zero"
        );
        let mut armed = Armed::arm(secret, self.backtraces);
        let mut f = Some(f);
        let mut call = || {
            if let Some(f) = f.take() {
                f();
            }
        };
        let (stack, found, stack_hits) = self.run_on_stack(secret, &mut call);
        armed.finish(self.allow_live).report(
            stack,
            &found[..stack_hits.min(found.len())],
            stack_hits,
        )
    }

    /// Runs `call`, scanning the stack it used if asked to.
    fn run_on_stack(
        &self,
        secret: &[u8],
        call: &mut dyn FnMut(),
    ) -> (StackScan, [usize; 8], usize) {
        if self.stack == 0 {
            call();
            return (StackScan::Off, [0; 8], 0);
        }
        #[cfg(all(
            target_os = "linux",
            any(target_arch = "x86_64", target_arch = "aarch64")
        ))]
        {
            if let Some(scan) = stack::run_scanned(self.stack, secret, call) {
                return (StackScan::Scanned(scan.bytes), scan.found, scan.count);
            }
        }
        let _ = secret;
        call();
        (StackScan::Unsupported, [0; 8], 0)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::string::ToString;

    /// The unit tests' global allocator is the system's, not the scanner.
    #[test]
    fn a_check_refuses_to_run_without_the_scanner() {
        let panic = std::panic::catch_unwind(|| assert_no_trace(b"key", || {})).unwrap_err();
        let message = match panic.downcast_ref::<&str>() {
            Some(text) => text.to_string(),
            None => panic.downcast_ref::<std::string::String>().unwrap().clone(),
        };
        assert!(
            message.contains("is not `purgify::testing::Scanner`"),
            "{}",
            message
        );
        // Disarmed again: the thread can run a check (which fails the same way).
        assert!(std::panic::catch_unwind(|| assert_no_trace(b"key", || {})).is_err());
    }

    #[test]
    fn a_secret_of_zeros_is_refused() {
        assert!(std::panic::catch_unwind(|| assert_no_trace(&[0; 8], || {})).is_err());
    }
}
