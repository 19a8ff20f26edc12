// Colours as the Rust compiler and common editors use them: keywords
// magenta, literals green, lifetimes cyan, type-like names yellow, comments
// dim; `error` bold red, `warning` bold yellow, `note` and ` --> ` bold blue.
#include "paint.hpp"

#include "syntax/tree/keywords.hpp"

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
  // Strict keywords of every edition and `union`; of the path keywords,
  // `self` and `Self` are painted as the value and the type they name.
  switch (syntax::keyword(s).cls) {
    case syntax::KeywordClass::Strict:
    case syntax::KeywordClass::Weak: return true;
    case syntax::KeywordClass::Path: return s != "self" && s != "Self";
    default: return false;
  }
}

}  // namespace purgify::cli
