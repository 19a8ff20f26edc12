/*
 * Builds token streams: the helpers append tokens to toks, and identifiers and literals also put
 * their text in one shared buffer, keeping its offset and length. A group is one token followed by
 * its contents: open_group returns its index, and close_group must get that index back once the
 * contents are in, to set the size. append copies a range from another stream and moves its text
 * along.
 */
#include "syntax/tree/token.hpp"

#include <vector>

namespace purgify::syntax {

std::uint32_t TokenStream::add_text(std::string_view s) {
  // An offset stays valid when the buffer reallocates, where a pointer would not. It has 32 bits,
  // so the text must stay below 4 GiB.
  auto off = static_cast<std::uint32_t>(text.size());
  text.append(s);
  return off;
}

// Tokens are written in place: a token built on the stack with narrow
// stores and then copied with wide loads stalls on store forwarding, and at
// the shipped optimisation level the copy is not optimised away.
Token& TokenStream::add(TokenKind kind, SpanId span) {
  Token& t = toks.emplace_back();
  t.kind = kind;
  t.span = span;
  // The reference holds only until toks grows again, so fill the token in before adding another.
  return t;
}

void TokenStream::ident(std::string_view name, SpanId span) {
  auto off = add_text(name);
  Token& t = add(TokenKind::Ident, span);
  t.off = off;
  t.len = static_cast<std::uint32_t>(name.size());
}

void TokenStream::punct(char c, Spacing spacing, SpanId span) {
  Token& t = add(TokenKind::Punct, span);
  t.flag = static_cast<std::uint8_t>(spacing);
  t.ch = c;
}

void TokenStream::op(std::string_view marks, SpanId span) {
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // All marks but the last are joint, so `..=` becomes Joint, Joint, Alone and reads back as one
    // operator.
    punct(marks[i], i + 1 < marks.size() ? Spacing::Joint : Spacing::Alone, span);
  }
}

void TokenStream::literal(std::string_view source_text, SpanId span) {
  auto off = add_text(source_text);
  Token& t = add(TokenKind::Literal, span);
  t.off = off;
  t.len = static_cast<std::uint32_t>(source_text.size());
}

void TokenStream::string_literal(std::string_view value, SpanId span) {
  std::string lit;
  lit.reserve(value.size() + 2);
  lit.push_back('"');
  append_escaped(lit, value);
  lit.push_back('"');
  literal(lit, span);
}

TokenIndex TokenStream::open_group(Delimiter d, SpanId open, SpanId close, SpanId whole) {
  Token& t = add(TokenKind::Group, whole);
  t.flag = static_cast<std::uint8_t>(d);
  t.open = open;
  t.close = close;
  return end() - 1;
}

// With the group at 5 and end() at 9, the size is 9 - 5 - 1 = 3, covering tokens 6 to 8, nested
// contents included.
void TokenStream::close_group(TokenIndex handle) { toks[to_u32(handle)].size = end() - handle - 1; }

void TokenStream::append(const TokenStream& from, TokenIndex begin, TokenIndex end) {
  // Grow geometrically: an exact reserve per call would reallocate on every
  // small append and make building a long stream quadratic.
  std::size_t need = toks.size() + (end - begin);
  if (need > toks.capacity()) toks.reserve(need > 2 * toks.capacity() ? need : 2 * toks.capacity());
  for (TokenIndex i = begin; i < end; ++i) {
    const Token& t = from[i];
    // A None group that reaches past `end` loses its group token, and the contents inside the
    // range are copied bare. At i = 4 with end = 6, only 1 token follows, so a size of 3 is too
    // large.
    if (t.is_group(Delimiter::None) && t.size > end - i - 1) continue;
    toks.push_back(t);
    if (t.kind == TokenKind::Ident || t.kind == TokenKind::Literal) {
      // The copied offset refers to the other stream's text and must be replaced; the length still
      // holds.
      toks.back().off = add_text(from.text_of(t));
    }
  }
}

std::string decimal(std::uint64_t n) {
  // The largest 64-bit value has 20 digits, so 24 characters suffice. Digits fill in from the
  // back, and the do loop gives "0" for zero.
  char buf[24];
  int i = 24;
  do {
    buf[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return std::string(buf + i, buf + 24);
}

void respan(TokenStream& s, SpanId span) {
  for (Token& t : s.toks) {
    t.span = span;
    if (t.kind == TokenKind::Group) {
      t.open = span;
      t.close = span;
    }
  }
}

void append_escaped(std::string& out, std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  for (char ch : value) {
    // Where char is signed, UTF-8 bytes would be negative and pass the c < 0x20 test below.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
          out.push_back('}');
        } else {
          out.push_back(ch);  // UTF-8 passes through unchanged
        }
    }
  }
}

}  // namespace purgify::syntax
