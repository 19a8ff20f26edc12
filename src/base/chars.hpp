// Character classes and UTF-8 helpers shared by the lexer, the literal
// scanner and the ABI check of identifiers. Not part of the public API.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace purgify::chars {

// --- Characters ------------------------------------------------------------

inline constexpr bool ascii_id_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline constexpr bool ascii_id_continue(unsigned char c) {
  return ascii_id_start(c) || (c >= '0' && c <= '9');
}

// Byte classes for the hot loops: 1 = ASCII identifier character.
struct ByteTable {
  bool id_continue[256];
};
inline constexpr ByteTable kBytes = [] {
  ByteTable t{};
  for (int c = 0; c < 256; ++c) t.id_continue[c] = ascii_id_continue(static_cast<unsigned char>(c));
  return t;
}();
inline bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// Decodes the code point at s[i]; `len` gets its byte length. The text must
// be valid UTF-8 (the lexer checks that first). Past the end: 0, len 0.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len);
inline char32_t char_at(std::string_view s, std::size_t i) {
  std::size_t len;
  return decode(s, i, len);
}
// Offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t invalid_utf8_at(std::string_view s);
void append_utf8(std::string& out, char32_t c);

bool is_whitespace(char32_t c);
bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);

// `c` as the compiler prints it in messages: printable ASCII as itself,
// anything else as `\u{hex}` (or `\n`, `\t`, ...).
std::string escaped_char(char32_t c);

// End of the run of identifier characters that starts at s[i].
std::size_t ident_rest(std::string_view s, std::size_t i);

// End of the identifier whose first character starts at s[i] (no check of
// that first character).
inline std::size_t ident_end(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    const std::size_t n = s.size();
    while (i < n && kBytes.id_continue[static_cast<unsigned char>(s[i])]) ++i;
    if (i >= n || static_cast<unsigned char>(s[i]) < 0x80) return i;
    return ident_rest(s, i);
  }
  std::size_t len;
  decode(s, i, len);
  return ident_rest(s, i + len);
}

}  // namespace purgify::chars
