// Rust source text to token trees, tokenized as the Rust compiler does it.
#pragma once

#include <string>
#include <string_view>

#include "syntax/tree/span_table.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::syntax {

struct LexError {
  std::string message;  // e.g. "unterminated double quote string"
  SpanId span = kCallSite;
};

// Lexes `source`. On success fills `out` (replacing what it held) and returns
// true; on failure fills `err`, whose span is registered in `spans`, and returns
// false. `out.text` starts with a copy of `source`, which the identifier and
// literal tokens point into. Every token gets a fresh span registered in `spans`
// (a group three: open, close and whole). Doc comments become
// `#[doc = "..."]` / `#![doc = "..."]` with the comment's span.
bool lex(std::string_view source, SpanTable& spans, TokenStream& out, LexError& err);

// Lexes text without positions: every token gets the call-site span. Used for
// token text that carries no source of its own (a bound written in a string).
bool lex_detached(std::string_view source, TokenStream& out, LexError& err);

}  // namespace purgify::syntax
