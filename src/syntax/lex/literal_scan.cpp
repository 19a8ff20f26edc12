// Scanning literal tokens and checking their escapes, as rustc's lexer does.
#include "syntax/lex/literal_scan.hpp"

#include <cstdint>

#include "base/chars.hpp"
#include "base/cold_code.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::syntax::lexer_detail {

namespace {

// Reads past the end as NUL, which lets look-ahead go without a length test. A NUL can also stand
// in the text itself, so the two look the same to the caller.
char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Needs a character that is_hex accepts. Bit 0x20 turns an upper-case letter into lower case: `F`
// (0x46) becomes `f` (0x66), giving 5 + 10 = 15.
unsigned hex_value(char c) {
  if (c <= '9') return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// A suffix is an identifier directly after the literal: `1u8` has its suffix at 1 and its end at
// 3. Without one, j comes back unchanged. Whether the suffix means anything is not checked here.
std::size_t suffix_end(std::string_view s, std::size_t j) {
  return chars::is_id_start(chars::char_at(s, j)) ? chars::ident_end(s, j) : j;
}

bool in_bytes(Mode m) { return m == Mode::Byte || m == Mode::ByteStr || m == Mode::RawByteStr; }
bool in_cstr(Mode m) { return m == Mode::CStr || m == Mode::RawCStr; }

const char* kNulInCStr = "null characters in C string literals are not supported";

// --- Escapes ---------------------------------------------------------------

// The escape at body[k] == '\\'. On success returns the index after it.
bool scan_escape(std::string_view body, std::size_t& k, Mode mode, std::size_t base,
                 std::string* value, Problem& p) {
  // Kept because k moves past the escape before the range checks below, whose problems still have
  // to begin at the backslash.
  std::size_t start = k;
  if (k + 1 >= body.size()) {
    return p.set("invalid trailing slash in literal", base + k, base + k + 1);
  }
  char e = body[k + 1];
  char simple = 0;
  switch (e) {
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case '\\': simple = '\\'; break;
    case '\'': simple = '\''; break;
    case '"': simple = '"'; break;
    case '0':
      if (in_cstr(mode)) return p.set(kNulInCStr, base + k, base + k + 2);
      if (value) value->push_back('\0');
      k += 2;
      return true;
    default: break;
  }
  if (simple != 0) {
    if (value) value->push_back(simple);
    k += 2;
    return true;
  }
  if (e == 'x') {
    unsigned v = 0;
    // Exactly two digits are read: `\x41` gives 4 * 16 + 1 = 65, and a third hex digit would be
    // ordinary text.
    for (std::size_t d = k + 2; d < k + 4; ++d) {
      if (d >= body.size()) {
        return p.set("numeric character escape is too short", base + start, base + d);
      }
      if (!is_hex(body[d])) {
        std::size_t len;
        char32_t c = chars::decode(body, d, len);
        return p.set(
            "invalid character in numeric character escape: `" + chars::escaped_char(c) + "`",
            base + d, base + d + len);
      }
      v = v * 16 + hex_value(body[d]);
    }
    k += 4;
    // In text, `\x` reaches only ASCII. In byte and C strings `\xFF` is the single byte 255,
    // pushed as it is and not encoded as UTF-8.
    if (v > 0x7F && !in_bytes(mode) && !in_cstr(mode)) {
      return p.set("out of range hex escape", base + start, base + k);
    }
    if (v == 0 && in_cstr(mode)) return p.set(kNulInCStr, base + start, base + k);
    if (value) {
      if (in_bytes(mode) || in_cstr(mode)) {
        value->push_back(static_cast<char>(v));
      } else {
        chars::append_utf8(*value, v);
      }
    }
    return true;
  }
  if (e == 'u') {
    std::size_t j = k + 2;
    if (at(body, j) != '{' || j >= body.size()) {
      return p.set("incorrect unicode escape sequence", base + start, base + j);
    }
    ++j;
    if (j >= body.size()) return p.set("unterminated unicode escape", base + start, base + j);
    if (body[j] == '_')
      return p.set("invalid start of unicode escape: `_`", base + j, base + j + 1);
    if (body[j] == '}') return p.set("empty unicode escape", base + start, base + j + 1);
    std::uint32_t v = 0;
    int digits = 0;
    for (;; ++j) {
      if (j >= body.size()) return p.set("unterminated unicode escape", base + start, base + j);
      char c = body[j];
      if (c == '_') continue;
      if (c == '}') break;
      if (!is_hex(c)) {
        std::size_t len;
        char32_t cp = chars::decode(body, j, len);
        return p.set("invalid character in unicode escape: `" + chars::escaped_char(cp) + "`",
                     base + j, base + j + len);
      }
      if (++digits <= 6) v = v * 16 + hex_value(c);
    }
    k = j + 1;
    if (digits > 6) return p.set("overlong unicode escape", base + start, base + k);
    if (in_bytes(mode)) return p.set("unicode escape in byte string", base + start, base + k);
    // Surrogates and values above 0x10FFFF are not Unicode scalar values, so they have no valid
    // UTF-8 form to append.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      return p.set("invalid unicode character escape", base + start, base + k);
    }
    if (v == 0 && in_cstr(mode)) return p.set(kNulInCStr, base + start, base + k);
    if (value) chars::append_utf8(*value, v);
    return true;
  }
  std::size_t len;
  char32_t c = chars::decode(body, k + 1, len);
  return p.set("unknown character escape: `" + chars::escaped_char(c) + "`", base + k + 1,
               base + k + 1 + len);
}

// Checks the single character of a `'x'` or `b'x'` body. `base` must be at least 1, because two of
// the problems reach back to the opening quote at base - 1.
bool unescape_char(std::string_view body, Mode mode, std::size_t base, std::string* value,
                   Problem& p) {
  if (body.empty()) return p.set("empty character literal", base - 1, base + 1);
  const char* noun = mode == Mode::Byte ? "byte" : "character";
  std::size_t k = 0;
  char c = body[0];
  if (c == '\\') {
    if (!scan_escape(body, k, mode, base, value, p)) return false;
  } else if (c == '\n' || c == '\t' || c == '\'') {
    return p.set(std::string(noun) + " constant must be escaped: `" + chars::escaped_char(c) + "`",
                 base, base + 1);
  } else if (c == '\r') {
    return p.set(std::string(noun) + " constant must be escaped: `\\r`", base, base + 1);
  } else {
    std::size_t len;
    char32_t cp = chars::decode(body, 0, len);
    if (mode == Mode::Byte && cp >= 0x80) {
      return p.set("non-ASCII character in byte literal", base, base + len);
    }
    if (value) value->append(body.substr(0, len));
    k = len;
  }
  if (k < body.size()) {
    return p.set("character literal may only contain one codepoint", base - 1,
                 base + body.size() + 1);
  }
  return true;
}

}  // namespace

// Char and Byte bodies hold one character and go to unescape_char; the string modes share the loop
// below. A fault can come after part of the value has been appended, so `value` is complete only
// when this returns true.
bool unescape(std::string_view body, Mode mode, std::size_t base, std::string* value, Problem& p) {
  if (mode == Mode::Char || mode == Mode::Byte) return unescape_char(body, mode, base, value, p);
  const bool raw = mode == Mode::RawStr || mode == Mode::RawByteStr || mode == Mode::RawCStr;
  const bool bytes = in_bytes(mode);
  const bool cstr = in_cstr(mode);
  std::size_t k = 0;
  const std::size_t n = body.size();
  // No escape yields more bytes than it takes up in the source, so the body's length is room
  // enough for the whole value.
  if (value) value->reserve(value->size() + n);
  while (k < n) {
    // Runs of ordinary ASCII go straight through.
    std::size_t run = k;
    while (run < n) {
      auto c = static_cast<unsigned char>(body[run]);
      if (c == '\\' || c == '\r' || c == 0 || c >= 0x80) break;
      ++run;
    }
    if (run > k) {
      if (value) value->append(body.substr(k, run - k));
      k = run;
      if (k >= n) break;
    }
    char c = body[k];
    if (c == '\\' && !raw) {
      char next = at(body, k + 1);
      if (next == '\n' || (next == '\r' && at(body, k + 2) == '\n')) {
        // Line continuation: the newline and the white space after it vanish.
        k += 1;
        while (k < n && (body[k] == ' ' || body[k] == '\t' || body[k] == '\n' || body[k] == '\r')) {
          ++k;
        }
        continue;
      }
      if (!scan_escape(body, k, mode, base, value, p)) return false;
      continue;
    }
    if (c == '\r') {
      if (at(body, k + 1) != '\n' || k + 1 >= n) {
        return p.set(raw ? "bare CR not allowed in raw string"
                         : "bare CR not allowed in string, use \\r instead",
                     base + k, base + k + 1);
      }
      if (value) value->push_back('\n');  // CR LF reads as LF, as in a normalized file
      k += 2;
      continue;
    }
    if (c == '\0' && cstr) return p.set(kNulInCStr, base + k, base + k + 1);
    std::size_t len;
    char32_t cp = chars::decode(body, k, len);
    if (bytes && cp >= 0x80) {
      return p.set(raw ? "non-ASCII character in raw byte string literal"
                       : "non-ASCII character in byte string literal",
                   base + k, base + k + len);
    }
    if (value) value->append(body.substr(k, len));
    k += len;
  }
  return true;
}

// --- Literal tokens ------------------------------------------------------------

namespace {

// `start` is the first byte of the token and `q` its opening quote; they differ when there is a
// `b` or `c` prefix. The closing quote is found first and the body checked afterwards, so an
// unterminated string is reported ahead of a bad escape inside it.
bool scan_quoted(std::string_view s, std::size_t start, std::size_t q, Mode mode, Scanned& r,
                 Problem& p) {
  const std::size_t n = s.size();
  std::size_t j = q + 1;
  for (;;) {
    while (j < n && s[j] != '"' && s[j] != '\\') ++j;
    if (j >= n) {
      const char* what = mode == Mode::Str       ? "unterminated double quote string"
                         : mode == Mode::ByteStr ? "unterminated double quote byte string"
                                                 : "unterminated C string";
      return p.set(what, mode == Mode::Str ? start : start + 1, n);
    }
    if (s[j] == '"') break;
    // An escaped backslash or quote is stepped over as a pair, so `"a\\"` and `"a\""` both close
    // at their last quote. After any other backslash the search moves on by one, and unescape
    // judges the escape later.
    j += (at(s, j + 1) == '\\' || at(s, j + 1) == '"') ? 2 : 1;
  }
  r.kind = mode == Mode::Str       ? LiteralKind::Str
           : mode == Mode::ByteStr ? LiteralKind::ByteStr
                                   : LiteralKind::CStr;
  r.body = q + 1;
  r.body_end = j;
  r.suffix = j + 1;
  r.end = suffix_end(s, j + 1);
  // With no value wanted, this only checks the body. r is already filled in by now, so its fields
  // count only if the check succeeds.
  return unescape(s.substr(r.body, j - r.body), mode, r.body, nullptr, p);
}

// `q` is the opening quote.
bool scan_char(std::string_view s, std::size_t start, std::size_t q, Mode mode, Scanned& r,
               Problem& p) {
  const std::size_t n = s.size();
  std::size_t j = q + 1;
  std::size_t len;
  char32_t first = chars::decode(s, j, len);
  std::size_t close = std::string_view::npos;
  // One character and then a quote is the plain case. It also takes `'''`, whose body then fails
  // as unescaped. A backslash is kept out, or `'\''` would close at its escaped quote.
  if (j < n && first != '\\' && at(s, j + len) == '\'') {
    close = j + len;
  } else {
    // Escapes, the empty `''` and bodies of several characters look for a later quote. Closing the
    // last two here lets unescape_char name the exact fault.
    while (j < n) {
      char c = s[j];
      if (c == '\'') {
        close = j;
        break;
      }
      if (c == '/') break;  // most likely a comment after a lone quote
      if (c == '\n' && at(s, j + 1) != '\'') break;
      j += c == '\\' ? 2 : 1;
    }
  }
  if (close == std::string_view::npos) {
    // Skipping an escape can carry j one past the end, so the end of the problem is cut back to n.
    if (mode == Mode::Byte) return p.set("unterminated byte constant", start + 1, j < n ? j : n);
    return p.set("unterminated character literal", start, j < n ? j : n);
  }
  r.kind = mode == Mode::Byte ? LiteralKind::Byte : LiteralKind::Char;
  r.body = q + 1;
  r.body_end = close;
  r.suffix = close + 1;
  r.end = suffix_end(s, close + 1);
  return unescape(s.substr(r.body, close - r.body), mode, r.body, nullptr, p);
}

// `h` is just after the `r`.
bool scan_raw(std::string_view s, std::size_t start, std::size_t h, Mode mode, Scanned& r,
              Problem& p) {
  const std::size_t n = s.size();
  std::size_t j = h;
  while (j < n && s[j] == '#') ++j;
  std::size_t hashes = j - h;
  if (j >= n) return p.set("unterminated raw string", start, n);
  if (s[j] != '"') {
    std::size_t len;
    char32_t c = chars::decode(s, j, len);
    return p.set("found invalid character; only `#` is allowed in raw string delimitation: " +
                     chars::escaped_char(c),
                 j, j + len);
  }
  const std::size_t body = j + 1;
  std::size_t k = body;
  for (;;) {
    while (k < n && s[k] != '"') ++k;
    if (k >= n) return p.set("unterminated raw string", start, n);
    // A quote closes only with as many `#` behind it as the opening had. In `r##"a"#b"##` the
    // quote after `a` has one and is body text; the next has two and closes.
    std::size_t m = 0;
    while (m < hashes && at(s, k + 1 + m) == '#') ++m;
    if (m == hashes) break;
    ++k;
  }
  // Tested only once the closing mark is found, so a raw string that also never ends is reported
  // as unterminated.
  if (hashes > 255) {
    return p.set(
        "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
        "but found " +
            std::to_string(hashes),
        start, body);
  }
  r.kind = mode == Mode::RawStr       ? LiteralKind::Str
           : mode == Mode::RawByteStr ? LiteralKind::ByteStr
                                      : LiteralKind::CStr;
  r.body = body;
  r.body_end = k;
  r.suffix = k + 1 + hashes;
  r.end = suffix_end(s, r.suffix);
  return unescape(s.substr(body, k - body), mode, body, nullptr, p);
}

// Takes digits and underscores and returns where they stop. `any` is true only if a real digit was
// seen, so `_` alone does not count. Decimal digits too large for the base are taken as well,
// which lets scan_number point at them.
std::size_t eat_digits(std::string_view s, std::size_t j, bool hex, bool& any) {
  any = false;
  const std::size_t n = s.size();
  while (j < n) {
    char c = s[j];
    if (c == '_') {
      ++j;
    } else if ((c >= '0' && c <= '9') || (hex && is_hex(c))) {
      any = true;
      ++j;
    } else {
      break;
    }
  }
  return j;
}

// Exponent after `e`/`E` (already eaten); `any` says whether it has digits.
std::size_t eat_exponent(std::string_view s, std::size_t j, bool& any) {
  if (at(s, j) == '-' || at(s, j) == '+') ++j;
  return eat_digits(s, j, false, any);
}

bool scan_number(std::string_view s, std::size_t i, Scanned& r, Problem& p) {
  int base = 10;
  std::size_t j = i + 1;
  bool any = true;
  bool empty_int = false;
  if (s[i] == '0') {
    char c = at(s, j);
    if (c == 'b' || c == 'o' || c == 'x') {
      base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
      j = eat_digits(s, j + 1, base == 16, any);
      empty_int = !any;
    } else if ((c >= '0' && c <= '9') || c == '_') {
      j = eat_digits(s, j, false, any);
    }
  } else {
    j = eat_digits(s, j, false, any);
  }
  bool is_float = false;
  bool empty_exponent = false;
  if (!empty_int) {
    char c = at(s, j);
    // The dot belongs to the number only if neither another dot nor an identifier follows: `1..2`
    // starts with the integer 1, and so does `1.max`, while `1.` and `1.5` are floats.
    if (c == '.' && at(s, j + 1) != '.' && !chars::is_id_start(chars::char_at(s, j + 1))) {
      is_float = true;
      ++j;
      if (chars::is_digit(static_cast<unsigned char>(at(s, j)))) {
        j = eat_digits(s, j, false, any);
        if (at(s, j) == 'e' || at(s, j) == 'E') {
          j = eat_exponent(s, j + 1, any);
          empty_exponent = !any;
        }
      }
    } else if (c == 'e' || c == 'E') {
      // `1e5` is a float without a dot. In base 16 the `e` was already eaten as a digit, so
      // `0x1e5` is an integer, whereas `0b1e5` gets here and is refused below.
      is_float = true;
      j = eat_exponent(s, j + 1, any);
      empty_exponent = !any;
    }
  }
  r.suffix = j;
  r.end = suffix_end(s, j);
  if (empty_int) return p.set("no valid digits found for number", i, j);
  if (is_float) {
    if (empty_exponent) return p.set("expected at least one digit in exponent", i, j);
    if (base != 10) {
      const char* name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
      return p.set(std::string(name) + " float literal is not supported", i, j);
    }
    r.kind = LiteralKind::Float;
    return true;
  }
  if (base == 2 || base == 8) {
    for (std::size_t d = i + 2; d < j; ++d) {
      char c = s[d];
      // Only decimal digits and `_` can stand here, as eat_digits ran without hex. In `0b102` the
      // `2` at offset 4 gives 2 >= 2 and is pointed at alone.
      if (c != '_' && c - '0' >= base) {
        return p.set("invalid digit for a base " + std::to_string(base) + " literal", d, d + 1);
      }
    }
  }
  r.kind = LiteralKind::Int;
  return true;
}

}  // namespace

// Looks ahead just far enough to tell literals from identifiers and lifetimes. True does not mean
// the literal is well formed; scan_literal finds that out.
bool starts_literal(std::string_view s, std::size_t i) {
  char c = at(s, i);
  char c1 = at(s, i + 1);
  switch (c) {
    case '"': return true;
    case 'b':
      return c1 == '\'' || c1 == '"' || (c1 == 'r' && (at(s, i + 2) == '"' || at(s, i + 2) == '#'));
    case 'c': return c1 == '"' || (c1 == 'r' && (at(s, i + 2) == '"' || at(s, i + 2) == '#'));
    // What follows the `#` decides: `r#"a"#` is a raw string and `r#type` a raw identifier.
    case 'r': return c1 == '"' || (c1 == '#' && !chars::is_id_start(chars::char_at(s, i + 2)));
    case '\'': {
      std::size_t len;
      char32_t first = chars::decode(s, i + 1, len);
      // A lone quote at the very end of the text also counts, so that scan_char reports it as
      // unterminated.
      if (len == 0 || at(s, i + 1 + len) == '\'') return true;
      if (!chars::is_id_start(first) && !chars::is_digit(first)) return true;
      if (first == 'r' && at(s, i + 2) == '#' && chars::is_id_start(chars::char_at(s, i + 3)))
        return false;
      // A name with a quote after it, as in `'ab'`, is taken as a character literal and later
      // refused for its length. Without that quote, `'ab` is a lifetime.
      return at(s, chars::ident_end(s, i + 1)) == '\'';
    }
    default: return c >= '0' && c <= '9';
  }
}

bool scan_literal(std::string_view s, std::size_t i, Scanned& r, Problem& p) {
  char c = s[i];
  switch (c) {
    case '"': return scan_quoted(s, i, i, Mode::Str, r, p);
    case '\'': return scan_char(s, i, i, Mode::Char, r, p);
    case 'b':
      // Reading s[i + 1] and treating the last case as raw both rely on starts_literal having
      // accepted this position: after `b` it allows only a quote or an `r`.
      if (s[i + 1] == '\'') return scan_char(s, i, i + 1, Mode::Byte, r, p);
      if (s[i + 1] == '"') return scan_quoted(s, i, i + 1, Mode::ByteStr, r, p);
      return scan_raw(s, i, i + 2, Mode::RawByteStr, r, p);
    case 'c':
      if (s[i + 1] == '"') return scan_quoted(s, i, i + 1, Mode::CStr, r, p);
      return scan_raw(s, i, i + 2, Mode::RawCStr, r, p);
    case 'r': return scan_raw(s, i, i + 1, Mode::RawStr, r, p);
    default: return scan_number(s, i, r, p);
  }
}

}  // namespace purgify::syntax::lexer_detail

PURGIFY_COLD_END
