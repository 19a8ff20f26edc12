//! The C ABI of the core (src/entry/c_abi.h), as Rust sees it. Every code
//! is the header's, under its name and with its value; tests/abi_mirror.rs
//! compares the two files.

use std::os::raw::{c_char, c_void};

/// `RawToken::kind`.
pub const PURGIFY_KIND_IDENT: u8 = 0;
pub const PURGIFY_KIND_PUNCT: u8 = 1;
pub const PURGIFY_KIND_LITERAL: u8 = 2;
pub const PURGIFY_KIND_GROUP: u8 = 3;

/// `RawToken::flag` of a punctuation mark.
pub const PURGIFY_SPACING_ALONE: u8 = 0;
pub const PURGIFY_SPACING_JOINT: u8 = 1;

/// `RawToken::flag` of a group.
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

/// `RawOutput::status`.
pub const PURGIFY_STATUS_TOKENS: i32 = 0;
pub const PURGIFY_STATUS_STOP: i32 = 1;
pub const PURGIFY_STATUS_INTERNAL_ERROR: i32 = 2;

/// How the core's internal errors start, and the shim's own.
pub const PURGIFY_INTERNAL_ERROR_PREFIX: &str = "internal error in purgify_derive: ";

/// One token in the core's layout (`PurgifyToken` in src/entry/c_abi.h).
#[repr(C)]
#[derive(Clone, Copy)]
pub struct RawToken {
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
pub struct RawOutput {
    pub status: i32,
    pub toks: *const RawToken,
    pub ntoks: usize,
    pub text: *const c_char,
    pub text_len: usize,
    pub owner: *mut c_void,
}

extern "C" {
    pub fn purgify_derive_expand(
        derive: u32,
        toks: *const RawToken,
        ntoks: usize,
        text: *const c_char,
        text_len: usize,
        nspans: u32,
        out: *mut RawOutput,
    );
    pub fn purgify_derive_free(out: *mut RawOutput);
}

// The layout that c_abi.cpp asserts on its side.
const _: () =
    assert!(std::mem::size_of::<RawToken>() == 28 && std::mem::align_of::<RawToken>() == 4);
