// Expansion of `#[derive(Purgify)]`.
#pragma once

#include "syntax/parser.hpp"
#include "syntax/token.hpp"

namespace purgify::expand {

// The `::purgify::Purgify` impl, then the `Drop` impl when
// `#[purgify(drop)]` asks for it.
syntax::TokenStream derive_purgify_impl(syntax::DeriveInput input);

}  // namespace purgify::expand
