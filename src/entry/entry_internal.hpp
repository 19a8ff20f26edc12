// The entry steps with the expansion as a parameter, and the compile-error
// tokens of a parse failure: what both entries are made of, open to tests.
#pragma once

#include "entry/entry.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::entry {

using Expansion = syntax::TokenStream (*)(syntax::DeriveInput);

// Parses `input` as one derive input and runs `expansion` on it. A parse
// failure gives compile-error tokens; a stop gives Kind::Stop.
EntryResult run_entry(syntax::TokenStream input, Expansion expansion);

// `::core::compile_error! { "MESSAGE" }` for the parse error.
syntax::TokenStream compile_error_tokens(const syntax::Error& err);

}  // namespace purgify::entry
