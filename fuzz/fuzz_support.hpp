// Checks shared by the fuzz targets. A failed check prints what broke and
// aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.hpp"
#include "syntax/source_map.hpp"
#include "syntax/token.hpp"

namespace purgify::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  if (!detail.empty()) {
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size() < 2000 ? detail.size() : 2000),
                 detail.data());
  }
  std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// Every group's contents lie inside its parent, texts lie inside the pool,
// and marks carry a spacing, groups a delimiter that exist.
inline void check_well_formed(const syntax::TokenStream& ts) {
  using syntax::TokenKind;
  std::vector<std::uint32_t> ends;
  for (std::uint32_t i = 0; i < ts.size(); ++i) {
    while (!ends.empty() && ends.back() == i) ends.pop_back();
    const syntax::Token& t = ts[i];
    switch (t.kind) {
      case TokenKind::Ident:
      case TokenKind::Literal:
        check(t.len != 0, "empty identifier or literal text");
        check(t.off <= ts.text.size() && t.len <= ts.text.size() - t.off, "text outside the pool");
        break;
      case TokenKind::Punct: check(t.flag <= 1 && t.ch != 0, "bad mark"); break;
      case TokenKind::Group: {
        check(t.flag <= 3, "bad delimiter");
        std::uint32_t limit = ends.empty() ? ts.size() : ends.back();
        check(t.size <= limit - i - 1, "group extends past its parent");
        ends.push_back(i + 1 + t.size);
        break;
      }
      default: fail("unknown token kind");
    }
  }
}

// Every span id is the call site or one that `map` made.
inline void check_spans_known(const syntax::TokenStream& ts, const syntax::SourceMap& map) {
  for (const syntax::Token& t : ts.toks) {
    auto known = [&](syntax::SpanId s) { return s == syntax::kCallSite || map.knows(s); };
    check(known(t.span), "unknown span id");
    if (t.kind == syntax::TokenKind::Group)
      check(known(t.open) && known(t.close), "unknown span id");
  }
}

// Same kinds, texts, mark characters and spacings, delimiters and group
// sizes; spans are not compared.
inline bool same_shape(const syntax::TokenStream& a, const syntax::TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    const syntax::Token& x = a[i];
    const syntax::Token& y = b[i];
    if (x.kind != y.kind || x.flag != y.flag || x.ch != y.ch) return false;
    if (x.kind == syntax::TokenKind::Group && x.size != y.size) return false;
    if ((x.kind == syntax::TokenKind::Ident || x.kind == syntax::TokenKind::Literal) &&
        a.text_of(x) != b.text_of(y)) {
      return false;
    }
  }
  return true;
}

// Same shape and the same spans.
inline bool same_tokens(const syntax::TokenStream& a, const syntax::TokenStream& b) {
  if (!same_shape(a, b)) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    const syntax::Token& x = a[i];
    const syntax::Token& y = b[i];
    if (x.span != y.span || x.open != y.open || x.close != y.close) return false;
  }
  return true;
}

// The rendering lexes back into the same tokens, and renders the same again.
inline void check_rendering_relexes(const syntax::TokenStream& ts, const char* what) {
  std::string text = syntax::render(ts);
  syntax::TokenStream again;
  syntax::LexError err;
  if (!syntax::lex_detached(text, again, err)) fail(what, err.message + " in: " + text);
  if (!same_shape(ts, again)) fail(what, text + "\n  re-rendered: " + syntax::render(again));
  check(syntax::render(again) == text, what, text);
}

}  // namespace purgify::fuzz
