/*
 * Classifies the text of one literal and reads string values out of it, both on top of the scanner
 * the lexer uses. A text must first pass scan_whole, which accepts exactly one literal with
 * nothing after it. Classifying then weighs the sign and the suffix, while reading runs unescape a
 * second time, now with a string to collect the value.
 */
#include "syntax/lex/literal.hpp"

#include "base/chars.hpp"
#include "base/cold_code.hpp"
#include "syntax/lex/literal_scan.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::syntax {

using namespace lexer_detail;

namespace {

// Scans `text` as exactly one literal token.
bool scan_whole(std::string_view text, Scanned& r) {
  if (text.empty() || !starts_literal(text, 0)) return false;
  if (chars::invalid_utf8_at(text) != std::string_view::npos) return false;
  Problem p;
  return scan_literal(text, 0, r, p) && r.end == text.size();
}

}  // namespace

LiteralKind classify_literal(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  Scanned r;
  if (!scan_whole(text, r)) return LiteralKind::Invalid;
  if (negative && r.kind != LiteralKind::Int && r.kind != LiteralKind::Float) {
    return LiteralKind::Invalid;
  }
  // `1f32` is written like an integer but is a float.
  if (r.kind == LiteralKind::Int) {
    std::string_view suffix = text.substr(r.suffix);
    // `0b1f32` ends in `f32` too but stays an Int.
    bool prefixed =
        text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b');
    if (!prefixed && (suffix == "f32" || suffix == "f64" || suffix == "f16" || suffix == "f128")) {
      return LiteralKind::Float;
    }
  }
  return r.kind;
}

bool read_string_literal(std::string_view text, StringLiteral& out) {
  Scanned r;
  // Byte and C strings stop here by their first letter. A raw identifier such as `r#a` gets past
  // this test but fails in scan_whole.
  if (text.empty() || (text[0] != '"' && text[0] != 'r')) return false;
  if (!scan_whole(text, r) || r.kind != LiteralKind::Str) return false;
  out.value.clear();
  Problem p;
  Mode mode = text[0] == 'r' ? Mode::RawStr : Mode::Str;
  if (!unescape(text.substr(r.body, r.body_end - r.body), mode, r.body, &out.value, p)) {
    return false;
  }
  out.suffix.assign(text.substr(r.suffix));
  return true;
}

}  // namespace purgify::syntax

PURGIFY_COLD_END
