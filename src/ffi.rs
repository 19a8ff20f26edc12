//! The C ABI of the core (src/entry/c_abi.h), as Rust sees it. Every code
//! is the header's, under its name and with its value, and every struct is
//! the header's, under its name with its fields in its order;
//! tests/abi_mirror.rs compares the codes and the fields' offsets and widths.

use std::os::raw::{c_char, c_void};

/// `PurgifyToken::kind`.
pub const PURGIFY_KIND_IDENT: u8 = 0;
pub const PURGIFY_KIND_PUNCT: u8 = 1;
pub const PURGIFY_KIND_LITERAL: u8 = 2;
pub const PURGIFY_KIND_GROUP: u8 = 3;

/// `PurgifyToken::flag` of a punctuation mark.
pub const PURGIFY_SPACING_ALONE: u8 = 0;
pub const PURGIFY_SPACING_JOINT: u8 = 1;

/// `PurgifyToken::flag` of a group.
pub const PURGIFY_DELIM_PARENTHESIS: u8 = 0;
pub const PURGIFY_DELIM_BRACE: u8 = 1;
pub const PURGIFY_DELIM_BRACKET: u8 = 2;
pub const PURGIFY_DELIM_NONE: u8 = 3;

/// Bits of an answer identifier's flag (none for a plain one).
pub const PURGIFY_IDENT_RAW: u8 = 1;
pub const PURGIFY_IDENT_UNVERIFIED: u8 = 2;

/// The call site's span id: index 0 of the span table.
pub const PURGIFY_SPAN_CALL_SITE: u32 = 0;

/// The `derive` argument of `purgify_derive_expand`.
pub const PURGIFY_DERIVE_PURGIFY: u32 = 0;
pub const PURGIFY_DERIVE_PURGIFY_ON_DROP: u32 = 1;

/// `PurgifyOutput::status`.
pub const PURGIFY_STATUS_TOKENS: i32 = 0;
pub const PURGIFY_STATUS_STOP: i32 = 1;
pub const PURGIFY_STATUS_INTERNAL_ERROR: i32 = 2;

/// How the core's internal errors start, and the shim's own.
pub const PURGIFY_INTERNAL_ERROR_PREFIX: &str = "internal error in purgify_derive: ";

/// One token in the core's layout.
#[repr(C)]
#[derive(Clone, Copy)]
pub struct PurgifyToken {
    pub kind: u8,
    /// Punct: a `PURGIFY_SPACING_*`. Group: a `PURGIFY_DELIM_*`. Answer
    /// identifier: `PURGIFY_IDENT_*` bits. Otherwise 0.
    pub flag: u8,
    /// Punct: the character. Otherwise 0.
    pub ch: u8,
    pub reserved: u8,
    /// The token's span id; a group's whole span.
    pub span: u32,
    pub open: u32,
    pub close: u32,
    /// Group: entries taken by its contents.
    pub size: u32,
    pub off: u32,
    pub len: u32,
}

#[repr(C)]
pub struct PurgifyOutput {
    pub status: i32,
    pub toks: *const PurgifyToken,
    pub ntoks: usize,
    pub text: *const c_char,
    pub text_len: usize,
    pub owner: *mut c_void,
}

extern "C" {
    pub fn purgify_derive_expand(
        derive: u32,
        toks: *const PurgifyToken,
        ntoks: usize,
        text: *const c_char,
        text_len: usize,
        nspans: u32,
        out: *mut PurgifyOutput,
    );
    pub fn purgify_derive_free(out: *mut PurgifyOutput);
}

// The layout that c_abi.cpp asserts on its side.
const _: () =
    assert!(std::mem::size_of::<PurgifyToken>() == 28 && std::mem::align_of::<PurgifyToken>() == 4);
