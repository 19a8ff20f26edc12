// Colours as the Rust compiler and common editors use them: keywords
// magenta, literals green, lifetimes cyan, type-like names yellow, comments
// dim; `error` bold red, `warning` bold yellow, `note` and ` --> ` bold blue.
#include "paint.hpp"

namespace purgify::cli {

namespace {

const char* escape_of(Paint p) {
  switch (p) {
    case Paint::Keyword: return "\x1b[35m";
    case Paint::Literal: return "\x1b[32m";
    case Paint::Lifetime: return "\x1b[36m";
    case Paint::TypeName: return "\x1b[33m";
    case Paint::Comment: return "\x1b[2m";
    case Paint::Error: return "\x1b[1;31m";
    case Paint::Warning: return "\x1b[1;33m";
    case Paint::Note:
    case Paint::Location: return "\x1b[1;34m";
  }
  return "";
}

}  // namespace

void Painter::paint(std::string& out, Paint p, std::string_view text) const {
  if (!color_) {
    out += text;
    return;
  }
  out += escape_of(p);
  out += text;
  out += "\x1b[0m";
}

void Painter::diagnostic(std::string& out, Paint label, std::string_view text) const {
  paint(out, label, label == Paint::Error ? "error" : label == Paint::Warning ? "warning" : "note");
  out += ": ";
  out += text;
  out += "\n";
}

bool is_keyword(std::string_view s) {
  for (std::string_view k :
       {"as",    "async",  "await",  "break",  "const", "continue", "crate", "dyn",
        "else",  "enum",   "extern", "false",  "fn",    "for",      "if",    "impl",
        "in",    "let",    "loop",   "match",  "mod",   "move",     "mut",   "pub",
        "ref",   "return", "static", "struct", "super", "trait",    "true",  "type",
        "union", "unsafe", "use",    "where",  "while"}) {
    if (s == k) return true;
  }
  return false;
}

}  // namespace purgify::cli
