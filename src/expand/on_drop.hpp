// Expansion of `#[derive(PurgifyOnDrop)]`.
#pragma once

#include "expand/generics.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::expand {

// The `Drop` impl followed by the marker impl.
syntax::TokenStream derive_purgify_on_drop_impl(syntax::DeriveInput input);
// Appends `#[doc(hidden)] impl ... ::purgify::PurgifyOnDrop for NAME ... {}`.
void append_on_drop_marker(syntax::TokenStream& out, const syntax::DeriveInput& input,
                           const GenericsSplit& split);

}  // namespace purgify::expand
