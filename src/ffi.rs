//! The C ABI of the core (src/entry/c_abi.h), as Rust sees it.

use std::os::raw::{c_char, c_void};

#[derive(Clone, Copy)]
pub enum Derive {
    Purgify = 0,
    PurgifyOnDrop = 1,
}

pub const KIND_IDENT: u8 = 0;
pub const KIND_PUNCT: u8 = 1;
pub const KIND_LITERAL: u8 = 2;
pub const KIND_GROUP: u8 = 3;

/// Bits of an answer identifier's flag.
pub const IDENT_RAW: u8 = 1;
pub const IDENT_UNVERIFIED: u8 = 2;

pub const STATUS_TOKENS: i32 = 0;
pub const STATUS_STOP: i32 = 1;
pub const STATUS_INTERNAL_ERROR: i32 = 2;

pub const INTERNAL: &str = "internal error in purgify_derive: ";

/// One token in the core's layout (`PurgifyToken` in src/entry/c_abi.h).
#[repr(C)]
#[derive(Clone, Copy)]
pub struct RawToken {
    pub kind: u8,
    /// Punct: spacing (0 alone, 1 joint). Group: delimiter. Answer
    /// identifier: `IDENT_*` bits. Otherwise 0.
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
