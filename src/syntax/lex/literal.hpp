// Classifying literal tokens and reading string literal values.
#pragma once

#include <string>
#include <string_view>

#include "syntax/lex/literal_kind.hpp"

namespace purgify::syntax {

// Kind of a literal token from its source text (`"a"`, `r#"a"#`, `b'x'`,
// `1u8`, `-1.5`, ...). A leading `-` (a negative literal from a macro
// fragment) is allowed on numbers.
LiteralKind classify_literal(std::string_view text);

struct StringLiteral {
  std::string value;   // escapes resolved; raw strings as written
  std::string suffix;  // e.g. "abc" in "x"abc; empty when none
};

// Reads a `"..."` or `r#"..."#` literal. Returns false when `text` is not a
// well-formed string literal.
bool read_string_literal(std::string_view text, StringLiteral& out);

}  // namespace purgify::syntax
