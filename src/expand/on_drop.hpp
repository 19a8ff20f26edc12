// Expansion of `#[derive(PurgifyOnDrop)]`.
#pragma once

#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::expand {

// The `Drop` impl followed by the marker impl.
syntax::TokenStream derive_purgify_on_drop_impl(syntax::DeriveInput input);
// `#[doc(hidden)] impl ... ::purgify::PurgifyOnDrop for NAME ... {}`
syntax::TokenStream impl_purgify_on_drop(const syntax::DeriveInput& input);

}  // namespace purgify::expand
