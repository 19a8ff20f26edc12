// Questions about Path nodes.
#pragma once

#include <string_view>

#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::syntax {

// True when `path` is exactly the identifier `word`: no leading `::`, one
// segment, no generic arguments, equal text (raw identifiers keep `r#`).
bool path_is_ident(const TokenStream& ts, const Node* path, std::string_view word);

}  // namespace purgify::syntax
