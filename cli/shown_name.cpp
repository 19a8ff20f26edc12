// Names from the file system as the tool prints them.
#include "shown_name.hpp"

#include <cstdint>

namespace purgify::cli {

namespace {

const char kHex[] = "0123456789abcdef";

void escape_byte(std::string& out, unsigned char c) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\0': out += "\\0"; return;
    default: break;
  }
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

void escape_char(std::string& out, std::uint32_t c) {
  out += "\\u{";
  bool digits = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    unsigned d = (c >> shift) & 15;
    // Skips leading zeros but keeps inner ones: 0x202e gives `202e`. The last digit is written
    // even for zero.
    if (d != 0 || digits || shift == 0) {
      out += kHex[d];
      digits = true;
    }
  }
  out += "}";
}

// The length of the UTF-8 sequence at `s[i]` and its code point; 0 when the
// bytes there are not one (overlong, a surrogate, past U+10FFFF, cut short).
std::size_t utf8_char(std::string_view s, std::size_t i, std::uint32_t& c) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
  if (n == 0 || b > 0xf4 || i + n > s.size()) return 0;
  // Keeps the lead byte's payload bits: the mask is 0x1f, 0x0f or 0x07 for 2, 3 or 4 bytes.
  c = b & (0x7fu >> n);
  for (std::size_t k = 1; k < n; ++k) {
    auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xc0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3fu);
  }
  static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // Overlong forms show only after decoding: `c0 af` yields 0x2f, below the two-byte minimum of
  // 0x80.
  if (c < kLeast[n] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  return n;
}

bool is_hidden_control(std::uint32_t c) {
  return (c >= 0x80 && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0x200e || c == 0x200f || c == 0x61c;
}

}  // namespace

std::string shown_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    auto b = static_cast<unsigned char>(name[i]);
    if (b >= 0x20 && b < 0x7f) {
      out += name[i++];
      continue;
    }
    std::uint32_t c = 0;
    std::size_t n = b < 0x80 ? 0 : utf8_char(name, i, c);
    // Advances one byte only, so decoding resumes at the next: `e2` followed by `A` gives `\xe2A`.
    // ASCII controls and 0x7f also land here.
    if (n == 0) {
      escape_byte(out, b);
      ++i;
    } else if (is_hidden_control(c)) {
      escape_char(out, c);
      i += n;
    } else {
      out.append(name, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace purgify::cli
