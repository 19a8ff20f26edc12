//! Custom derive support for `purgify`
//!
//! Two derives that write the code to wipe a value's fields in place:
//! [`Purgify`](macro@Purgify) implements the trait `purgify::Purgify`, whose
//! `purgify(&mut self)` wipes the value whenever it is called, and
//! [`PurgifyOnDrop`](macro@PurgifyOnDrop) writes a `Drop` that wipes it when
//! it is dropped. The generated code names the runtime crate
//! [`purgify`](https://docs.rs/purgify), which does the wiping, by its path
//! `::purgify`: depend on it with its `derive` feature, which brings this
//! crate along.
//!
//! ```toml
//! [dependencies]
//! purgify = { version = "0.1", features = ["derive"] }
//! ```
//!
//! ```
//! # // The runtime cannot be a dependency of this crate as packaged: the
//! # // test crate stands in for it as `::purgify`, with the runtime's traits
//! # // (the runtime's tests build this example against the real one).
//! # extern crate self as purgify;
//! # pub use purgify_derive::{Purgify, PurgifyOnDrop};
//! # pub trait Purgify { fn purgify(&mut self); }
//! # pub trait PurgifyOnDrop {}
//! # impl Purgify for String { fn purgify(&mut self) { self.clear(); } }
//! # impl Purgify for [u8; 32] { fn purgify(&mut self) { *self = [0; 32]; } }
//! # pub mod __internal {
//! #     pub trait AssertPurgify { fn purgify_or_on_drop(self); }
//! #     impl<T: crate::Purgify> AssertPurgify for &mut T {
//! #         fn purgify_or_on_drop(self) { self.purgify(); }
//! #     }
//! #     pub trait AssertPurgifyOnDrop {}
//! # }
//! # mod example {
//! use purgify::{Purgify, PurgifyOnDrop}; // each trait and its derive at once
//!
//! #[derive(Purgify, PurgifyOnDrop)]
//! struct ApiKey {
//!     secret: String,
//!     key: [u8; 32],
//!     #[purgify(skip)]
//!     name: &'static str, // not secret, left as it is
//! }
//!
//! fn rotate(old: &mut ApiKey) {
//!     old.purgify(); // wiped now, and again when dropped
//! }
//! # pub fn run() {
//! #     let mut key = ApiKey { secret: "s3cr3t".into(), key: [7; 32], name: "db" };
//! #     rotate(&mut key);
//! #     assert_eq!((key.secret.as_str(), key.key, key.name), ("", [0; 32], "db"));
//! # }
//! # }
//! # fn main() { example::run(); }
//! ```
//!
//! Depending on both crates (`purgify = "0.1"` and `purgify_derive = "0.1"`)
//! works as well: the derives come from here, the traits from `purgify`.
//! Then import the trait `Purgify` too wherever `Purgify` is derived on a
//! generic type or with `#[purgify(drop)]`: the generated code names it by
//! its bare name.
//!
//! # The derives
//!
//! `#[derive(Purgify)]` implements `::purgify::Purgify`: `purgify()` wipes
//! every field that is not skipped, and for an enum the fields of the variant
//! the value holds. Each generic type parameter that a field's type names
//! directly (`T`, `&mut T`, `[T; 4]`, `(T, u8)`) gets the bound
//! `T: Purgify` in the impl's where clause; one named only inside another
//! type's generic arguments (`Vec<T>`, `Option<T>`, `PhantomData<T>`) gets
//! none. A skipped field adds no bound; the fields of a skipped variant still
//! do.
//!
//! `#[derive(PurgifyOnDrop)]` implements `Drop`, whose `drop` wipes every
//! field that is not skipped, and the marker trait `::purgify::PurgifyOnDrop`.
//! A field whose type is `Purgify` is wiped in place; one whose type is only
//! `PurgifyOnDrop` is left to wipe itself when it is dropped right after; a
//! field of neither does not compile (skip it). The type keeps its generics
//! as written, with no bound added, and cannot implement `Drop` itself.
//!
//! Both derives take structs and enums; a union stops the expansion.
//!
//! # Options
//!
//! | option | where it may stand | read by | effect |
//! |---|---|---|---|
//! | `#[purgify(skip)]` | a field; an enum variant | both derives | the field is not wiped; the variant gets no arm, so nothing of it is wiped |
//! | `#[purgify(bound = "T: MyTrait, U: Other")]` | the type | `Purgify` | replaces the inferred bounds by these where-clause predicates; `bound = ""` adds none at all |
//! | `#[purgify(drop)]` | the type | `Purgify` | *deprecated*, use `PurgifyOnDrop`: also implements `Drop` calling `self.purgify()` |
//!
//! Each option takes only the form shown: `skip` and `drop` are bare words,
//! `bound` is `bound = ` and one string literal (a raw string serves too).
//! Options can be combined in one attribute (`#[purgify(drop, bound = "")]`),
//! whose list may be delimited by `()`, `[]` or `{}`; `#[purgify]`,
//! `#[purgify = "..."]` and `#[purgify()]` carry nothing and pass.
//! `PurgifyOnDrop` does not read the options on the type itself (they belong
//! to `Purgify` when both are derived); on fields and variants it refuses
//! what `Purgify` refuses.
//!
//! The `Drop` of `drop` carries the impl's where clause, inferred bounds
//! included, and the compiler accepts a `Drop` only with the bounds that the
//! type itself declares (error E0367): on a generic type, declare the bound
//! on the type (`struct S<T: Purgify>`) or derive `PurgifyOnDrop`.
//!
//! # Misuse
//!
//! Anything else in `#[purgify(...)]` is refused, never ignored: the
//! expansion stops, and the compiler shows the message at the derive.
//!
//! ```text
//! error: proc-macro derive panicked
//!  --> src/main.rs:3:10
//!   |
//! 3 | #[derive(PurgifyOnDrop)]
//!   |          ^^^^^^^^^^^^^
//!   |
//!   = help: message: duplicate #[purgify] skip flags
//! ```
//!
//! What is refused, where, and the message (`...` is the offending path,
//! attribute or string as the derive read it, such as `Path { leading_colon:
//! None, segments: [PathSegment { ident: Ident(skp), arguments: None }] }`
//! for `skp`):
//!
//! | written | where | message |
//! |---|---|---|
//! | a word that is no option: `skp`, `Skip`, `r#skip`, `::skip`, `a::skip` | anywhere | `unknown #[purgify] attribute type: ...` |
//! | `skip = true`, `skip(x)`, `skip[]` | a field or variant | `The #[purgify(skip)] attribute takes no arguments. Write it as #[purgify(skip)].` |
//! | a second `skip` on one field or variant, or one on a field of a skipped variant | a field or variant | `duplicate #[purgify] skip flags` |
//! | `skip`, in any form | the type (`Purgify`) | `` The #[purgify(skip)] attribute is not allowed on a `struct` or `enum`. Use it on a field or variant instead. `` |
//! | `drop`, in any form | a struct's field | `The #[purgify(drop)] attribute is not allowed on struct fields. Use it on the containing struct instead.` |
//! | `drop`, in any form | an enum variant's field | `The #[purgify(drop)] attribute is not allowed on enum fields. Use it on the containing enum instead.` |
//! | `drop`, in any form | an enum variant | `The #[purgify(drop)] attribute is not allowed on enum variants. Use it on the containing enum instead.` |
//! | `bound`, in any form | a struct's field | `The #[purgify(bound)] attribute is not allowed on struct fields. Use it on the containing struct instead.` |
//! | `bound`, in any form | an enum variant's field | `The #[purgify(bound)] attribute is not allowed on enum fields. Use it on the containing enum instead.` |
//! | `bound`, in any form | an enum variant | `The #[purgify(bound)] attribute is not allowed on enum variants. Use it on the containing enum instead.` |
//! | `drop = false`, `drop(x)` | the type (`Purgify`) | `The #[purgify(drop)] attribute takes no arguments. Write it as #[purgify(drop)].` |
//! | `bound`, `bound = 5`, `bound = b"..."`, `bound("...")` | the type (`Purgify`) | `The #[purgify(bound)] attribute expects a name-value syntax with a string literal value.E.g. #[purgify(bound = "T: MyTrait")].` |
//! | a second `drop` anywhere in the definition | (`Purgify`) | `duplicate #[purgify] drop flags` |
//! | a second `bound` anywhere in the definition | (`Purgify`) | `duplicate #[purgify] bound flags` |
//! | a `bound` string that is not where-clause predicates | the type (`Purgify`) | `error parsing bounds: ...` |
//! | arguments that are not a comma-separated list: `#[purgify(skip skip)]` | anywhere | `error parsing attribute: ...` |
//! | a union | | `Unsupported untagged union ...` (`Purgify`), `Cannot generate fields for untagged union ...` (`PurgifyOnDrop`) |
//!
//! When a definition holds several faults, `Purgify` reports the first in
//! source order, reading every option of a field before that field's `skip`,
//! and a variant's own `skip` (doubled, or with arguments) only after every
//! option of the definition; `PurgifyOnDrop` looks at every variant before
//! the fields of any, and at the first fault of each list. A second `drop`
//! or `bound` counts as a duplicate before its place is looked at, so `drop`
//! on a field of a type that already has `#[purgify(drop)]` gives the
//! duplicate message with `Purgify` and the field message with
//! `PurgifyOnDrop`.
//!
//! A `bound` string that parses but names something unknown is reported by
//! the compiler at the string literal, since its tokens carry the literal's
//! position. A field whose type implements neither `Purgify` nor
//! `PurgifyOnDrop` is reported as ``error[E0599]: the method
//! `purgify_or_on_drop` exists for mutable reference `&mut File`, but its
//! trait bounds were not satisfied`` (for a `std::fs::File`), with the unmet
//! `File: Purgify`: implement one of the traits for the type, hold it in
//! `purgify::Purgified`, or skip the field.
//!
//! # Limits
//!
//! The generated body binds every field of a struct or variant in one
//! pattern, as code written by hand to the same end would: a struct of tens
//! of thousands of fields makes the compiler itself use gigabytes (1.9 GB for
//! 10,000 fields, more than 19 GB for 100,000).
//!
//! The derives are a C++17 core behind this crate's proc-macro: building it
//! needs a C++ compiler on the host (`c++`, or the one that `CXX` names); see
//! the repository's README for the variables that choose it.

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
///
/// `drop` and `bound` stand only on the type, `skip` only on a field or an
/// enum variant, and each only in the form shown. Anything else stops the
/// expansion with a message that the compiler shows at the derive:
///
/// - a word that is no option: `unknown #[purgify] attribute type: ...`;
/// - `skip` on the type: ``The #[purgify(skip)] attribute is not allowed on
///   a `struct` or `enum`. Use it on a field or variant instead.``;
/// - `skip = ..` or `skip(..)`: `The #[purgify(skip)] attribute takes no
///   arguments. Write it as #[purgify(skip)].`;
/// - `drop = ..` or `drop(..)`: `The #[purgify(drop)] attribute takes no
///   arguments. Write it as #[purgify(drop)].`;
/// - `bound` without `= "..."`: `The #[purgify(bound)] attribute expects a
///   name-value syntax with a string literal value.E.g. #[purgify(bound =
///   "T: MyTrait")].`, and a string that is not where-clause predicates:
///   `error parsing bounds: ...`;
/// - `drop` or `bound` on a field or variant: `The #[purgify(drop)]
///   attribute is not allowed on struct fields. Use it on the containing
///   struct instead.` (`enum fields` and `enum` for a variant's field, `enum
///   variants` and `enum` for a variant, `bound` for `bound`);
/// - a second `skip` on one field or variant, or one on a field of a skipped
///   variant, a second `drop`, a second `bound`: `duplicate #[purgify] skip
///   flags`, `duplicate #[purgify] drop flags`, `duplicate #[purgify] bound
///   flags`;
/// - arguments that are not a comma-separated list: `error parsing
///   attribute: ...`;
/// - a union: `Unsupported untagged union ...`.
///
/// The first fault in source order is reported, a variant's own `skip` after
/// every option of the definition. The [crate documentation][misuse] has
/// every case.
///
/// Examples that build and run against the runtime begin the runtime's page
/// of this derive, [`purgify::Purgify`][example].
///
/// [misuse]: https://docs.rs/purgify_derive/latest/purgify_derive/#misuse
/// [example]: https://docs.rs/purgify/latest/purgify/derive.Purgify.html
#[proc_macro_derive(Purgify, attributes(purgify))]
pub fn derive_purgify(input: TokenStream) -> TokenStream {
    bridge::expand(ffi::PURGIFY_DERIVE_PURGIFY, input)
}

/// Derive the `PurgifyOnDrop` trait.
///
/// Supports the following attributes:
///
/// On the field level:
/// - `#[purgify(skip)]`: skips this field or variant when the value is
///   dropped: the field is left as it is, the variant is not wiped at all
///
/// `skip` stands only on a field or an enum variant, as a bare word. The
/// options on the type itself are not read here (they belong to `Purgify`
/// when both are derived). On fields and variants anything else stops the
/// expansion with a message that the compiler shows at the derive:
///
/// - a word that is no option: `unknown #[purgify] attribute type: ...`;
/// - `skip = ..` or `skip(..)`: `The #[purgify(skip)] attribute takes no
///   arguments. Write it as #[purgify(skip)].`;
/// - `drop` or `bound`: `The #[purgify(drop)] attribute is not allowed on
///   struct fields. Use it on the containing struct instead.` (`enum fields`
///   and `enum` for a variant's field, `enum variants` and `enum` for a
///   variant, `bound` for `bound`);
/// - a second `skip` on one field or variant, or one on a field of a skipped
///   variant: `duplicate #[purgify] skip flags`;
/// - arguments that are not a comma-separated list: `error parsing
///   attribute: ...`;
/// - a union: `Cannot generate fields for untagged union ...`.
///
/// The [crate documentation][misuse] has every case.
///
/// Examples that build and run against the runtime begin the runtime's page
/// of this derive, [`purgify::PurgifyOnDrop`][example].
///
/// [misuse]: https://docs.rs/purgify_derive/latest/purgify_derive/#misuse
/// [example]: https://docs.rs/purgify/latest/purgify/derive.PurgifyOnDrop.html
#[proc_macro_derive(PurgifyOnDrop, attributes(purgify))]
pub fn derive_purgify_on_drop(input: TokenStream) -> TokenStream {
    bridge::expand(ffi::PURGIFY_DERIVE_PURGIFY_ON_DROP, input)
}
