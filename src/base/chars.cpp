// UTF-8 and the character classes of Rust source text.
#include <cstdint>

#include "base/chars.hpp"

namespace purgify::chars {

char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  if (i >= s.size()) {
    len = 0;
    return 0;
  }
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  if (c < 0x80) {
    len = 1;
    return c;
  }
  if (c < 0xE0) {
    len = 2;
    return (char32_t(c & 0x1F) << 6) | (b(1) & 0x3F);
  }
  if (c < 0xF0) {
    len = 3;
    return (char32_t(c & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  len = 4;
  return (char32_t(c & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
         (b(3) & 0x3F);
}

std::size_t invalid_utf8_at(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Plain ASCII eight bytes at a time: the common case by far.
    while (i + 8 <= n) {
      std::uint64_t w;
      __builtin_memcpy(&w, p + i, 8);
      if ((w & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t need;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      min = 0x10000;
    } else {
      return i;
    }
    if (i + need >= n) return i;
    char32_t cp = c & (0x3F >> need);
    for (std::size_t k = 1; k <= need; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += need + 1;
  }
  return std::string_view::npos;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Pattern_White_Space.
bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029;
}

namespace {

struct Range {
  char32_t lo;
  char32_t hi;
};

bool in(const Range* r, std::size_t n, char32_t c) {
  for (std::size_t i = 0; i < n; ++i) {
    if (c < r[i].lo) return false;  // sorted
    if (c <= r[i].hi) return true;
  }
  return false;
}

// Identifiers outside ASCII. The full XID tables are large; instead every
// non-ASCII code point counts as an identifier character unless it is a
// control, white space or sits in a block of punctuation, symbols, emoji or
// private use. This accepts every real-world identifier (letters of any
// script, CJK, combining marks after a start) and rejects the look-alikes
// that matter in practice (quotes, dashes, arrows, math operators, spaces).
// The few letters inside those blocks that XID would allow are listed as
// exceptions.
constexpr Range kNotIdent[] = {
    {0x80, 0xA9},         // C1 controls, Latin-1 punctuation and symbols
    {0xAB, 0xB4},         //
    {0xB6, 0xB6},         //
    {0xB8, 0xB9},         //
    {0xBB, 0xBF},         //
    {0xD7, 0xD7},         // multiplication sign
    {0xF7, 0xF7},         // division sign
    {0x2000, 0x200B},     // spaces, zero width space
    {0x200E, 0x203E},     // marks, dashes, quotes
    {0x2041, 0x2053},     //
    {0x2055, 0x206F},     //
    {0x20A0, 0x20CF},     // currency
    {0x2190, 0x2BFF},     // arrows, math operators, technical, box drawing, shapes, symbols
    {0x2E00, 0x2E7F},     // supplemental punctuation
    {0x3000, 0x3004},     // ideographic space and punctuation
    {0x3008, 0x3020},     //
    {0x303D, 0x303F},     //
    {0xD800, 0xF8FF},     // surrogates, private use
    {0xFD3E, 0xFD3F},     // ornate parentheses
    {0xFE10, 0xFE1F},     // vertical forms
    {0xFE30, 0xFE32},     // CJK compatibility forms, small forms
    {0xFE35, 0xFE4C},     //
    {0xFE50, 0xFE6F},     //
    {0xFEFF, 0xFEFF},     // byte order mark
    {0xFF00, 0xFF0F},     // fullwidth punctuation
    {0xFF1A, 0xFF20},     //
    {0xFF3B, 0xFF3E},     //
    {0xFF40, 0xFF40},     //
    {0xFF5B, 0xFF65},     //
    {0xFFE0, 0xFFFF},     // fullwidth symbols, specials
    {0x1F000, 0x1FBFF},   // emoji, pictographs, game symbols
    {0xE0000, 0x10FFFF},  // tags, private use planes
};

// Characters that may continue but not start an identifier.
constexpr Range kContinueOnly[] = {
    {0xB7, 0xB7},     {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0660, 0x0669},
    {0x06F0, 0x06F9}, {0x0966, 0x096F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D},
    {0x203F, 0x2040}, {0x2054, 0x2054}, {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0xFE33, 0xFE34}, {0xFE4D, 0xFE4F}, {0xFF10, 0xFF19}, {0xFF3F, 0xFF3F},
};

constexpr std::size_t kNotIdentCount = sizeof(kNotIdent) / sizeof(kNotIdent[0]);
constexpr std::size_t kContinueOnlyCount = sizeof(kContinueOnly) / sizeof(kContinueOnly[0]);

}  // namespace

bool is_id_start(char32_t c) {
  if (c < 0x80) return ascii_id_start(static_cast<unsigned char>(c));
  return !in(kNotIdent, kNotIdentCount, c) && !in(kContinueOnly, kContinueOnlyCount, c);
}

bool is_id_continue(char32_t c) {
  if (c < 0x80) return ascii_id_continue(static_cast<unsigned char>(c));
  return !in(kNotIdent, kNotIdentCount, c);
}

std::string escaped_char(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
  switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: break;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    unsigned d = (c >> shift) & 15;
    if (d != 0 || started || shift == 0) {
      out.push_back(kHex[d]);
      started = true;
    }
  }
  out.push_back('}');
  return out;
}

std::size_t ident_rest(std::string_view s, std::size_t i) {
  std::size_t len;
  const std::size_t n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!ascii_id_continue(c)) break;
      ++i;
      continue;
    }
    char32_t cp = decode(s, i, len);
    if (!is_id_continue(cp)) break;
    i += len;
  }
  return i;
}

}  // namespace purgify::chars
