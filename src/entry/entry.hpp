// The two derive entries: tokens in, generated tokens (or compile-error
// tokens, or a stop) out.
#pragma once

#include <string>

#include "syntax/tree/token.hpp"

namespace purgify::entry {

struct EntryResult {
  enum class Kind { Tokens, Stop };
  Kind kind = Kind::Tokens;
  syntax::TokenStream tokens;  // Kind::Tokens
  std::string message;         // Kind::Stop
};

EntryResult derive_purgify(syntax::TokenStream input);
EntryResult derive_purgify_on_drop(syntax::TokenStream input);

}  // namespace purgify::entry
