//! The stack scan: zero a stretch of the calling thread's stack below the
//! stack pointer, run the check's code there, and look for the secret in
//! what its frames left behind. Linux on x86-64 and AArch64.
//!
//! The stretch, from high to low addresses:
//!
//! - `MARGIN` bytes just below the stack pointer of `run_scanned`, left
//!   alone (the x86-64 red zone; the scan's own small calls);
//! - `PAD` bytes: the frame of `call_below`, zeroed and never written, so
//!   that the check's code runs below it; the scan skips its upper half,
//!   where the scan's own calls put their frames;
//! - the frames of the check's code, zeroed before it runs, down to the
//!   requested size or to `FLOOR` bytes above the stack's lowest address.
//!
//! Everything is reached through addresses that inline assembly hands out,
//! so the compiler knows of no object there and makes no assumption about
//! what the memory holds.

#[cfg(target_arch = "aarch64")]
use core::arch::asm;
#[cfg(target_arch = "x86_64")]
use core::arch::asm;
use core::ffi::c_void;
use core::mem::MaybeUninit;

const MARGIN: usize = 256;
const PAD: usize = 8192;
/// Never zero closer than this to the end of the stack: the guard page,
/// and room for what runs below the scanned stretch.
const FLOOR: usize = 32 * 1024;

/// Where the secret was found in the scanned stretch: its distance below
/// the top of the stretch.
pub(crate) struct Scan {
    pub bytes: usize,
    pub found: [usize; 8],
    pub count: usize,
}

#[repr(C, align(16))]
struct PthreadAttr([u8; 256]);

extern "C" {
    fn pthread_self() -> usize;
    fn pthread_getattr_np(thread: usize, attr: *mut PthreadAttr) -> i32;
    fn pthread_attr_getstack(
        attr: *const PthreadAttr,
        addr: *mut *mut c_void,
        size: *mut usize,
    ) -> i32;
    fn pthread_attr_destroy(attr: *mut PthreadAttr) -> i32;
}

/// The lowest address of this thread's stack.
fn stack_low() -> Option<usize> {
    let mut attr = PthreadAttr([0; 256]);
    let mut addr: *mut c_void = core::ptr::null_mut();
    let mut size = 0usize;
    // SAFETY: `attr` is larger than any C library's `pthread_attr_t` on
    // these targets and is destroyed after a successful init.
    unsafe {
        if pthread_getattr_np(pthread_self(), &mut attr) != 0 {
            return None;
        }
        let ok = pthread_attr_getstack(&attr, &mut addr, &mut size) == 0;
        pthread_attr_destroy(&mut attr);
        if ok && !addr.is_null() {
            Some(addr as usize)
        } else {
            None
        }
    }
}

#[inline(always)]
fn stack_pointer() -> usize {
    let sp: usize;
    // SAFETY: reads a register.
    unsafe {
        #[cfg(target_arch = "x86_64")]
        asm!("mov {}, rsp", out(reg) sp, options(nomem, nostack, preserves_flags));
        #[cfg(target_arch = "aarch64")]
        asm!("mov {}, sp", out(reg) sp, options(nomem, nostack, preserves_flags));
    }
    sp
}

/// Zeroes `[low, high)`, both 16-byte aligned, below the stack pointer.
///
/// # Safety
///
/// The range must lie inside this thread's stack, below every live frame.
#[inline(always)]
unsafe fn zero_below(low: usize, high: usize) {
    // Without `nostack`: the compiler keeps nothing below the stack pointer
    // (no red zone) around this block.
    #[cfg(target_arch = "x86_64")]
    asm!("cld", "rep stosb", inout("rdi") low => _, inout("rcx") high - low => _, in("al") 0u8);
    #[cfg(target_arch = "aarch64")]
    asm!(
        "2:",
        "stp xzr, xzr, [{p}], #16",
        "subs {n}, {n}, #16",
        "b.ne 2b",
        p = inout(reg) low => _,
        n = inout(reg) high - low => _,
    );
}

/// Calls `f` below a frame of `PAD` bytes.
#[inline(never)]
fn call_below(f: &mut dyn FnMut()) {
    let mut pad = MaybeUninit::<[u8; PAD]>::uninit();
    let p = pad.as_mut_ptr();
    // SAFETY: empty; it only makes the compiler give `pad` its place in
    // this frame and keep it there across the call, which is then no tail
    // call.
    unsafe { asm!("/* {} */", in(reg) p, options(nostack, preserves_flags)) };
    f();
    unsafe { asm!("/* {} */", in(reg) p, options(nostack, preserves_flags)) };
}

/// Runs `f` on a zeroed stretch of up to `want` bytes of this thread's
/// stack, then looks for `secret` there.
#[inline(never)]
pub(crate) fn run_scanned(want: usize, secret: &[u8], f: &mut dyn FnMut()) -> Option<Scan> {
    let low = stack_low()?;
    let top = (stack_pointer() - MARGIN) & !15;
    let floor = (low + FLOOR + 15) & !15;
    let bottom = top.saturating_sub(PAD + want).max(floor) & !15;
    if bottom >= top {
        f();
        return Some(Scan {
            bytes: 0,
            found: [0; 8],
            count: 0,
        });
    }
    // SAFETY: `[bottom, top)` lies in this thread's stack, above its floor
    // and below the stack pointer, where no frame is live yet.
    unsafe { zero_below(bottom, top) };
    call_below(f);
    let scan_top = (top - PAD / 2).max(bottom);
    // SAFETY: the same range, still below the stack pointer; the frames
    // that `f` used there are gone.
    Some(unsafe { scan(bottom, scan_top, secret) })
}

/// Every place where `secret` lies in `[low, high)`, high first.
///
/// # Safety
///
/// The range must be readable.
#[inline(never)]
unsafe fn scan(low: usize, high: usize, secret: &[u8]) -> Scan {
    let mut out = Scan {
        bytes: high - low,
        found: [0; 8],
        count: 0,
    };
    let n = secret.len();
    if n == 0 || high - low < n {
        return out;
    }
    let byte = |a: usize| core::ptr::read_volatile(a as *const u8);
    let mut at = high - n;
    loop {
        let mut i = 0;
        while i < n && byte(at + i) == secret[i] {
            i += 1;
        }
        if i == n {
            if out.count < out.found.len() {
                out.found[out.count] = high - at;
            }
            out.count += 1;
        }
        if at == low {
            break;
        }
        at -= 1;
    }
    out
}
