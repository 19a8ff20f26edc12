//! Where a block was allocated: a backtrace captured by the allocator on
//! Rust 1.65 and later (`std::backtrace` is stable there), nothing before.
//! The allocator holds one as an opaque pointer that owns it.

// Only built where `std::backtrace` is stable (see build.rs).
#![allow(clippy::incompatible_msrv)]

use core::fmt;

#[cfg(purgify_backtrace)]
use std::backtrace::Backtrace;
#[cfg(purgify_backtrace)]
use std::boxed::Box;

/// Captures a backtrace of the current thread, or returns null where the
/// compiler has no `std::backtrace`. The caller must not hold the lock: the
/// capture allocates and takes the standard library's backtrace lock.
#[cfg(purgify_backtrace)]
pub(crate) fn capture() -> *mut () {
    // The panic hook prints its backtrace holding that lock and allocates
    // as it does: capturing there would wait for the lock forever.
    if std::thread::panicking() {
        return core::ptr::null_mut();
    }
    Box::into_raw(Box::new(Backtrace::force_capture())) as *mut ()
}

#[cfg(not(purgify_backtrace))]
pub(crate) fn capture() -> *mut () {
    core::ptr::null_mut()
}

/// Frees a backtrace that `capture` returned.
///
/// # Safety
///
/// `trace` is null or came from `capture` and is not used again.
pub(crate) unsafe fn discard(trace: *mut ()) {
    drop(Site::from_raw(trace, false));
}

/// Where the block of a hit was allocated: a backtrace taken at the
/// allocation when the check asked for one ([`Check::backtraces`]), which
/// names the function that made the block. `Display` prints it.
///
/// [`Check::backtraces`]: super::Check::backtraces
pub struct Site {
    asked: bool,
    #[cfg(purgify_backtrace)]
    trace: Option<Box<Backtrace>>,
}

impl Site {
    /// Takes ownership of `trace`.
    ///
    /// # Safety
    ///
    /// As for `discard`.
    pub(crate) unsafe fn from_raw(trace: *mut (), asked: bool) -> Site {
        #[cfg(purgify_backtrace)]
        {
            let trace = if trace.is_null() {
                None
            } else {
                Some(Box::from_raw(trace as *mut Backtrace))
            };
            Site { asked, trace }
        }
        #[cfg(not(purgify_backtrace))]
        {
            let _ = trace;
            Site { asked }
        }
    }

    /// Whether a backtrace was captured.
    pub fn is_captured(&self) -> bool {
        #[cfg(purgify_backtrace)]
        {
            self.trace.is_some()
        }
        #[cfg(not(purgify_backtrace))]
        {
            false
        }
    }

    /// The backtrace captured at the allocation (Rust 1.65 and later).
    #[cfg(purgify_backtrace)]
    pub fn backtrace(&self) -> Option<&Backtrace> {
        self.trace.as_deref()
    }
}

impl fmt::Display for Site {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        #[cfg(purgify_backtrace)]
        {
            if let Some(trace) = &self.trace {
                return write_callers(f, &std::format!("{}", trace));
            }
        }
        if !self.asked {
            f.write_str("not recorded (turn on `Check::backtraces`)")
        } else if cfg!(purgify_backtrace) {
            f.write_str("not recorded (allocated while the thread was panicking)")
        } else {
            f.write_str("not recorded (backtraces need Rust 1.65 or later)")
        }
    }
}

/// The frames of a printed backtrace from the first one that is not the
/// allocator's or the standard library's (the one that asked for the
/// block), at most `MAX_FRAMES` of them.
#[cfg(purgify_backtrace)]
fn write_callers(f: &mut fmt::Formatter<'_>, trace: &str) -> fmt::Result {
    const MAX_FRAMES: usize = 12;
    const INNER: &[&str] = &[
        "purgify::testing::",
        "<purgify::testing::",
        "__rust",
        "alloc::",
        "<alloc::",
        "core::",
        "<core::",
        "std::",
        "<std::",
    ];
    let mut frames: std::vec::Vec<std::vec::Vec<&str>> = std::vec::Vec::new();
    for line in trace.lines() {
        let head = line.trim_start();
        let numbered = head.split_once(": ").map_or(false, |(n, _)| {
            !n.is_empty() && n.bytes().all(|b| b.is_ascii_digit())
        });
        match frames.last_mut() {
            Some(frame) if !numbered => frame.push(line),
            _ => frames.push(std::vec![line]),
        }
    }
    let inner = |frame: &[&str]| {
        let name = frame[0]
            .trim_start()
            .split_once(": ")
            .map_or("", |(_, n)| n);
        INNER.iter().any(|p| name.starts_with(p))
    };
    let first = frames.iter().position(|frame| !inner(frame)).unwrap_or(0);
    for frame in frames.iter().skip(first).take(MAX_FRAMES) {
        for line in frame {
            write!(f, "\n{}", line)?;
        }
    }
    if frames.len() > first + MAX_FRAMES {
        f.write_str("\n      ...")?;
    }
    Ok(())
}

impl fmt::Debug for Site {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Site")
            .field("captured", &self.is_captured())
            .finish()
    }
}
