// Rust source text to token trees, tokenized as the Rust compiler does it.
#pragma once

#include <string>
#include <string_view>

#include "syntax/tree/error.hpp"
#include "syntax/tree/span_table.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::syntax {

// Lexes `source`. On success fills `out` (replacing what it held) and returns
// true; on failure fills `err` (e.g. "unterminated double quote string"),
// whose one span is registered in `spans`, and returns false. `out.text` starts with a copy of
// `source`, which the identifier and literal tokens point into. Every token gets a fresh span
// registered in `spans` (a group three: open, close and whole). Doc comments become
// `#[doc = "..."]` / `#![doc = "..."]` with the comment's span.
bool lex(std::string_view source, SpanTable& spans, TokenStream& out, Error& err);

// Lexes text without positions: every token gets the call-site span. Used for
// token text that carries no source of its own (a bound written in a string).
bool lex_detached(std::string_view source, TokenStream& out, Error& err);

}  // namespace purgify::syntax
