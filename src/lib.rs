//! Custom derive support for `purgify`

extern crate proc_macro;

mod bridge;
mod ffi;

use proc_macro::TokenStream;

/// Derive the `Purgify` trait.
///
/// Supports the following attributes:
///
/// On the item level:
/// - `#[purgify(drop)]`: *deprecated* use `PurgifyOnDrop` instead
/// - `#[purgify(bound = "T: MyTrait")]`: this replaces any trait bounds
///   inferred by purgify-derive
///
/// On the field level:
/// - `#[purgify(skip)]`: skips this field or variant when calling `purgify()`
#[proc_macro_derive(Purgify, attributes(purgify))]
pub fn derive_purgify(input: TokenStream) -> TokenStream {
    bridge::expand(ffi::PURGIFY_DERIVE_PURGIFY, input)
}

/// Derive the `PurgifyOnDrop` trait.
///
/// Supports the following attributes:
///
/// On the field level:
/// - `#[purgify(skip)]`: skips this field or variant when calling `purgify()`
#[proc_macro_derive(PurgifyOnDrop, attributes(purgify))]
pub fn derive_purgify_on_drop(input: TokenStream) -> TokenStream {
    bridge::expand(ffi::PURGIFY_DERIVE_PURGIFY_ON_DROP, input)
}
