// Whole streams parsed as one type or one expression (tests and tools).
#pragma once

#include "syntax/parse/parser.hpp"

namespace purgify::syntax {

// Parses the whole stream of `tree` as one type.
bool parse_type_stream(Tree& tree, const Node*& out, Error& err);
// Parses the whole stream of `tree` as one expression.
bool parse_expr_stream(Tree& tree, const Node*& out, Error& err);

}  // namespace purgify::syntax
