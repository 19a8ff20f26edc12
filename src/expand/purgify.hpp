// Expansion of `#[derive(Purgify)]`.
#pragma once

#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::expand {

// The `::purgify::Purgify` impl, then the `Drop` impl when
// `#[purgify(drop)]` asks for it.
syntax::TokenStream derive_purgify_impl(syntax::DeriveInput input);

}  // namespace purgify::expand
