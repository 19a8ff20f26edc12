// Token pieces that both expansions write around their bodies.
#pragma once

#include <string_view>

#include "syntax/generics.hpp"
#include "syntax/parser.hpp"
#include "syntax/token.hpp"

namespace purgify::expand {

// `#[doc(hidden)]`
void append_doc_hidden(syntax::TokenStream& out);
// `::purgify::NAME`
void append_runtime_path(syntax::TokenStream& out, std::string_view name);
// `impl IMPL_GENERICS TRAIT for NAME TYPE_GENERICS WHERE_CLAUSE`
void append_impl_header(syntax::TokenStream& out, const syntax::DeriveInput& input,
                        const syntax::GenericsSplit& split, const syntax::TokenStream& trait);
// `fn NAME(&mut self) { BODY }`
void append_method(syntax::TokenStream& out, std::string_view name,
                   const syntax::TokenStream& body);

}  // namespace purgify::expand
