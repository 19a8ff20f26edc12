//! What `ZeroingAlloc` adds to a free, against the allocator it wraps:
//!
//! ```text
//! cargo build --release -p purgify --example free_cost
//! taskset -c 6 target/release/examples/free_cost zeroing free 4096 200000
//! ```
//!
//! `plain` calls `System` directly, `zeroing` calls `ZeroingAlloc<System>`.
//! Built with `--features testing`, also `scanner`: `testing::Scanner<System>`
//! with no check armed, and `armed`: the same inside a check, which tracks
//! each block and scans it as it is freed.
//! `free SIZE` allocates a block of SIZE bytes, writes one byte of it and
//! frees it; `grow SIZE` reallocates a block from 16 bytes, doubling, until
//! it holds SIZE bytes, then frees it, as a `Vec` that grows does. Prints
//! the time of one round in nanoseconds.

use purgify::ZeroingAlloc;
use std::alloc::{GlobalAlloc, Layout, System};
use std::time::Instant;

/// The global allocator as well, so that a check can be armed.
#[cfg(feature = "testing")]
#[global_allocator]
static SCANNER: purgify::testing::Scanner<System> = purgify::testing::Scanner::new(System);

/// One round of `shape` on `alloc`; the volatile accesses keep the
/// optimiser from removing the block.
unsafe fn round<A: GlobalAlloc>(alloc: &A, shape: &str, size: usize) {
    match shape {
        "free" => {
            let layout = Layout::from_size_align(size, 16).unwrap();
            let p = alloc.alloc(layout);
            assert!(!p.is_null());
            std::ptr::write_volatile(p, 1);
            alloc.dealloc(p, layout);
        }
        "grow" => {
            let mut len = 16;
            let mut p = alloc.alloc(Layout::from_size_align(len, 16).unwrap());
            while len < size {
                std::ptr::write_volatile(p.add(len - 1), 1);
                p = alloc.realloc(p, Layout::from_size_align(len, 16).unwrap(), len * 2);
                assert!(!p.is_null());
                len *= 2;
            }
            alloc.dealloc(p, Layout::from_size_align(len, 16).unwrap());
        }
        other => panic!("unknown shape {:?}: free or grow", other),
    }
}

fn time<A: GlobalAlloc>(alloc: &A, shape: &str, size: usize, rounds: u32) -> f64 {
    let start = Instant::now();
    for _ in 0..rounds {
        // SAFETY: every block is freed with the layout it was made with.
        unsafe { round(alloc, shape, size) };
    }
    start.elapsed().as_secs_f64() * 1e9 / f64::from(rounds.max(1))
}

fn main() {
    let args: Vec<String> = std::env::args().skip(1).collect();
    let arg = |i: usize, default: &str| args.get(i).cloned().unwrap_or_else(|| default.into());
    let (which, shape) = (arg(0, "zeroing"), arg(1, "free"));
    let size: usize = arg(2, "4096").parse().expect("size: a number");
    let rounds: u32 = arg(3, "100000").parse().expect("rounds: a number");
    let ns = match which.as_str() {
        "plain" => time(&System, &shape, size, rounds),
        "zeroing" => time(&ZeroingAlloc::new(System), &shape, size, rounds),
        #[cfg(feature = "testing")]
        "scanner" => time(&SCANNER, &shape, size, rounds),
        #[cfg(feature = "testing")]
        "armed" => {
            let mut ns = 0.0;
            let report = purgify::testing::Check::new().run(b"not-in-any-block", || {
                ns = time(&SCANNER, &shape, size, rounds);
            });
            assert!(report.is_clean(), "{}", report);
            ns
        }
        other => panic!("unknown allocator {:?}: plain, zeroing, scanner or armed", other),
    };
    println!("{} {} {}: {:.1} ns per round", which, shape, size, ns);
}
