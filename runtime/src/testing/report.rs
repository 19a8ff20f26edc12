//! What a check found.

use core::fmt;
use std::vec::Vec;

pub use super::site::Site;
pub use super::state::Place;

/// One place where the secret was found.
#[derive(Debug)]
pub struct Hit {
    pub(crate) place: Place,
    pub(crate) size: usize,
    pub(crate) offset: usize,
    pub(crate) site: Site,
}

impl Hit {
    /// A freed block, a live block or the stack.
    pub fn place(&self) -> Place {
        self.place
    }

    /// The size of the block in bytes; for the stack, the size of the
    /// scanned stretch.
    pub fn size(&self) -> usize {
        self.size
    }

    /// Where the secret starts in the block; for the stack, how far below
    /// the top of the scanned stretch.
    pub fn offset(&self) -> usize {
        self.offset
    }

    /// Where the block was allocated (always "not recorded" for the stack).
    pub fn allocated_at(&self) -> &Site {
        &self.site
    }
}

/// Whether and how much of the stack a check scanned.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub(crate) enum StackScan {
    Off,
    Unsupported,
    Scanned(usize),
}

/// What a check found: every hit, and what the check could not see.
/// `Display` prints it as `assert_no_trace` does when it fails.
#[derive(Debug)]
pub struct Report {
    pub(crate) hits: Vec<Hit>,
    pub(crate) hit_count: usize,
    pub(crate) allocations: usize,
    pub(crate) untracked: usize,
    pub(crate) stack: StackScan,
}

impl Report {
    /// True when the secret was found nowhere and every block the check's
    /// code allocated was tracked.
    pub fn is_clean(&self) -> bool {
        self.hit_count == 0 && self.untracked == 0
    }

    /// The hits, in the order they were found; at most 32 blocks, and at
    /// most 8 places on the stack.
    pub fn hits(&self) -> &[Hit] {
        &self.hits
    }

    /// How many hits there were, also those not kept in [`hits`](Self::hits).
    pub fn hit_count(&self) -> usize {
        self.hit_count
    }

    /// How many blocks the check's thread allocated while the check ran.
    pub fn allocations(&self) -> usize {
        self.allocations
    }

    /// How many of them could not be tracked: more than 32,768 blocks were
    /// live at once, for all checks together. Such a block is scanned only
    /// if the check's own thread frees it, and a report that has any is
    /// not clean.
    pub fn untracked_blocks(&self) -> usize {
        self.untracked
    }

    /// How many bytes of stack were scanned; 0 if none.
    pub fn stack_scanned(&self) -> usize {
        match self.stack {
            StackScan::Scanned(bytes) => bytes,
            _ => 0,
        }
    }
}

impl fmt::Display for Place {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(match self {
            Place::Freed => "freed block",
            Place::Live => "live block",
            Place::Stack => "stack",
        })
    }
}

impl fmt::Display for Report {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        if self.hit_count == 0 {
            write!(f, "no trace of the secret")?;
        } else {
            write!(f, "the secret was found {} time(s):", self.hit_count)?;
        }
        for (i, hit) in self.hits.iter().enumerate() {
            match hit.place {
                Place::Stack => write!(
                    f,
                    "\n  {}. on the stack, {} bytes below the top of the {} bytes scanned",
                    i + 1,
                    hit.offset,
                    hit.size
                )?,
                place => {
                    write!(
                        f,
                        "\n  {}. in a {} of {} bytes, at offset {}; allocated at:",
                        i + 1,
                        place,
                        hit.size,
                        hit.offset
                    )?;
                    let site = std::format!("{}", hit.site);
                    if !site.starts_with('\n') {
                        f.write_str(" ")?;
                    }
                    // The frames of a backtrace, indented under the hit.
                    for (n, line) in site.split('\n').enumerate() {
                        if n > 0 {
                            f.write_str("\n    ")?;
                        }
                        f.write_str(line)?;
                    }
                }
            }
        }
        if self.hit_count > self.hits.len() {
            write!(f, "\n  ... and {} more", self.hit_count - self.hits.len())?;
        }
        write!(
            f,
            "\n({} block(s) allocated by the check's thread",
            self.allocations
        )?;
        if self.untracked > 0 {
            write!(
                f,
                "; {} of them NOT tracked: more than 32768 blocks live at once",
                self.untracked
            )?;
        }
        match self.stack {
            StackScan::Off => write!(f, "; stack not scanned)"),
            StackScan::Unsupported => write!(f, "; stack not scanned: not supported here)"),
            StackScan::Scanned(bytes) => write!(f, "; {} bytes of stack scanned)", bytes),
        }
    }
}
