// Token pieces that both expansions write around their bodies, each
// appended straight to the output stream.
#pragma once

#include <cstdint>
#include <string_view>

#include "expand/generics.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::expand {

// Room for an expansion of `input`, so that the output does not regrow
// token by token.
void reserve_output(syntax::TokenStream& out, const syntax::DeriveInput& input);
// `#[doc(hidden)]`
void append_doc_hidden(syntax::TokenStream& out);
// `::purgify::NAME`
void append_runtime_path(syntax::TokenStream& out, std::string_view name);
// Where an impl header and its trait start in the output.
struct ImplHeader {
  syntax::TokenIndex begin{};
  syntax::TokenIndex trait_at{};
};
// `impl IMPL_GENERICS`: the trait follows.
ImplHeader append_impl_start(syntax::TokenStream& out, const GenericsSplit& split);
// `for NAME TYPE_GENERICS WHERE_CLAUSE`, after the trait; then the marks at
// the seams between the copied pieces get the spacing their new neighbours
// call for (the impl body's braces follow).
void append_impl_for(syntax::TokenStream& out, const syntax::DeriveInput& input,
                     const GenericsSplit& split, const ImplHeader& header);
// `fn NAME(&mut self) {`: returns the body's group for close_group.
syntax::TokenIndex open_method(syntax::TokenStream& out, std::string_view name);

}  // namespace purgify::expand
