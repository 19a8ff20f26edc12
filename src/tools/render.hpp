// Token streams as text.
#pragma once

#include <string>

#include "syntax/tree/token.hpp"

namespace purgify::syntax {

// Canonical rendering: identifiers and literals as their text, marks as their
// character, groups as `( a , b )`, `()`; tokens separated by one space except
// after a joint mark. With a span printer, each identifier, mark, literal and
// opening delimiter is followed by `@L:C` (from `spans`), or `@-` for the call
// site and for span ids that `spans` does not know.
class SourceMap;
std::string render(const TokenStream& s, const SourceMap* spans = nullptr);
std::string render(const TokenStream& s, TokenIndex begin, TokenIndex end,
                   const SourceMap* spans = nullptr);

}  // namespace purgify::syntax
