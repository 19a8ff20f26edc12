// Token pieces that both expansions write around their bodies, each
// appended straight to the output stream.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/generics.hpp"
#include "syntax/parser.hpp"
#include "syntax/token.hpp"

namespace purgify::expand {

// Room for an expansion of `input`, so that the output does not regrow
// token by token.
void reserve_output(syntax::TokenStream& out, const syntax::DeriveInput& input);
// `#[doc(hidden)]`
void append_doc_hidden(syntax::TokenStream& out);
// `::purgify::NAME`
void append_runtime_path(syntax::TokenStream& out, std::string_view name);
// `impl IMPL_GENERICS`: the trait follows.
void append_impl_start(syntax::TokenStream& out, const syntax::GenericsSplit& split);
// `for NAME TYPE_GENERICS WHERE_CLAUSE`: after the trait.
void append_impl_for(syntax::TokenStream& out, const syntax::DeriveInput& input,
                     const syntax::GenericsSplit& split);
// `fn NAME(&mut self) {`: returns the body's group for close_group.
std::uint32_t open_method(syntax::TokenStream& out, std::string_view name);

}  // namespace purgify::expand
