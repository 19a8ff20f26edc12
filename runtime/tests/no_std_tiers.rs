//! The runtime in a `#![no_std]` crate, against each tier of features, in
//! debug and release builds. The crates without `std` define their own
//! panic handler, which fails to build (a duplicate lang item) if the
//! runtime pulled `std` in.

mod crates;

use crates::{cargo, runtime_path, stderr, write_crate};

const PANIC_HANDLER: &str =
    "#[panic_handler]\nfn panic(_: &core::panic::PanicInfo) -> ! {\n    loop {}\n}\n";

/// Core only: the derives, `Purgified`, plain data, atomics, vectors and
/// the allocator wrapper.
const CORE_ONLY: &str = r#"#![no_std]
use core::sync::atomic::AtomicU32;
use purgify::{Purgified, Purgify, PurgifyOnDrop, ZeroingAlloc};

#[derive(PurgifyOnDrop)]
pub struct Key {
    bytes: [u8; 32],
    counter: AtomicU32,
    #[purgify(skip)]
    id: u8,
}

pub struct NoHeap;

unsafe impl core::alloc::GlobalAlloc for NoHeap {
    unsafe fn alloc(&self, _: core::alloc::Layout) -> *mut u8 {
        core::ptr::null_mut()
    }
    unsafe fn dealloc(&self, _: *mut u8, _: core::alloc::Layout) {}
}

pub static HEAP: ZeroingAlloc<NoHeap> = ZeroingAlloc::new(NoHeap);

pub fn wipe(key: &mut Key, guess: [u8; 32]) -> bool {
    let held = Purgified::new(key.bytes);
    key.bytes.purgify();
    // SAFETY: integers only.
    unsafe { purgify::purgify_bytes(&mut key.id) };
    #[cfg(target_arch = "x86_64")]
    {
        let mut v: core::arch::x86_64::__m128i = unsafe { core::mem::zeroed() };
        v.purgify();
    }
    held == Purgified::new(guess)
}
"#;

const WITH_ALLOC: &str = r#"#![no_std]
extern crate alloc;
use alloc::{boxed::Box, string::String, vec::Vec};
use purgify::Purgify;

pub fn wipe(v: &mut Vec<u8>, s: &mut String, b: &mut Box<str>) {
    v.purgify();
    s.purgify();
    b.purgify();
}
"#;

const WITH_STD: &str = r#"#![no_std]
extern crate std;
use purgify::Purgify;

pub fn wipe(c: &mut std::ffi::CString, m: &mut std::sync::Mutex<[u8; 4]>) {
    c.purgify();
    m.purgify();
}
"#;

#[test]
fn a_no_std_crate_builds_against_every_tier() {
    // (tier, features, source, panic handler of its own)
    let tiers = [
        ("core", "\"derive\", \"simd\"", CORE_ONLY, true),
        ("alloc", "\"alloc\"", WITH_ALLOC, true),
        ("std", "\"std\"", WITH_STD, false),
    ];
    let mut failures = Vec::new();
    for (tier, features, source, own_panic_handler) in tiers {
        let deps = format!(
            "[dependencies]\npurgify = {{ path = {}, default-features = false, features = [{}] }}\n",
            runtime_path(),
            features
        );
        let mut lib = source.to_string();
        if own_panic_handler {
            lib.push_str(PANIC_HANDLER);
        }
        let dir = write_crate(&format!("no_std_{}", tier), &deps, &[("src/lib.rs", &lib)]);
        for profile in [&["build"][..], &["build", "--release"][..]] {
            let build = cargo(&dir, profile);
            if !build.status.success() {
                failures.push(format!("{} {:?}:\n{}", tier, profile, stderr(&build)));
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
}
