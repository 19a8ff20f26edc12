// Scanning and checking literal tokens, shared by the lexer and by
// literal.cpp, which classifies and reads literal texts. Not part of the
// public API.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "syntax/lex/literal_kind.hpp"

namespace purgify::syntax::lexer_detail {

// A fault in a literal, by byte offsets into the lexer's text: the scanner
// returns false and fills one, and the lexer makes it a syntax::Error.
struct Problem {
  std::string message;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool set(std::string msg, std::size_t b, std::size_t e) {
    message = std::move(msg);
    begin = b;
    end = e;
    return false;
  }
};

struct Scanned {
  LiteralKind kind = LiteralKind::Invalid;
  std::size_t end = 0;     // one past the literal, suffix included
  std::size_t suffix = 0;  // start of the suffix (== end when none)
  std::size_t body = 0;    // quoted forms: the text between the quotes
  std::size_t body_end = 0;
};

// What starts at s[i], if it starts a literal. Lifetimes, raw identifiers and
// plain identifiers are not literals. `b`, `c`, `r` prefixes are looked at.
bool starts_literal(std::string_view s, std::size_t i);

// Scans and checks the literal at s[i] (where starts_literal holds). On
// failure fills `p` and returns false; `r.end` is then unreliable.
bool scan_literal(std::string_view s, std::size_t i, Scanned& r, Problem& p);

// Literal bodies, for checking and for reading values.
enum class Mode { Char, Byte, Str, ByteStr, CStr, RawStr, RawByteStr, RawCStr };

// Checks the body (between the quotes) of a literal of this mode; `base` is
// the body's offset for problem positions. With `value`, appends the value
// (escapes resolved, CR LF read as LF).
bool unescape(std::string_view body, Mode mode, std::size_t base, std::string* value, Problem& p);

}  // namespace purgify::syntax::lexer_detail
