// The marker impl of `#[derive(PurgifyOnDrop)]` alone, for the tests.
#pragma once

#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::expand {

// `#[doc(hidden)] impl ... ::purgify::PurgifyOnDrop for NAME ... {}`
syntax::TokenStream impl_purgify_on_drop(const syntax::DeriveInput& input);

}  // namespace purgify::expand
