// Checks shared by the fuzz targets. A failed check prints what broke and
// aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lex/lexer.hpp"
#include "syntax/tree/token.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"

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
  std::vector<syntax::TokenIndex> ends;
  for (syntax::TokenIndex i{0}; i < ts.end(); ++i) {
    while (!ends.empty() && ends.back() == i) ends.pop_back();
    const syntax::Token& t = ts[i];
    switch (t.kind) {
      case TokenKind::Ident:
      case TokenKind::Literal:
        check(t.len != 0, "empty identifier or literal text");
        check(t.off <= ts.text.size() && t.len <= ts.text.size() - t.off, "text outside the pool");
        break;
      case TokenKind::Punct:
        check(t.flag <= static_cast<std::uint8_t>(syntax::Spacing::Joint) && t.ch != 0, "bad mark");
        break;
      case TokenKind::Group: {
        check(t.flag <= static_cast<std::uint8_t>(syntax::Delimiter::None), "bad delimiter");
        syntax::TokenIndex limit = ends.empty() ? ts.end() : ends.back();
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

// Same kinds, texts, mark characters, delimiters and group sizes; the
// spacing of a mark is compared only where the next token of its group is a
// mark too (elsewhere joint and alone read the same). Spans are not compared.
inline bool same_shape(const syntax::TokenStream& a, const syntax::TokenStream& b,
                       bool all_spacing = false) {
  if (a.size() != b.size()) return false;
  std::vector<syntax::TokenIndex> ends;  // ends of the enclosing groups
  for (syntax::TokenIndex i{0}; i < a.end(); ++i) {
    while (!ends.empty() && ends.back() == i) ends.pop_back();
    const syntax::Token& x = a[i];
    const syntax::Token& y = b[i];
    if (x.kind != y.kind || x.ch != y.ch) return false;
    if (x.kind == syntax::TokenKind::Group) {
      if (x.flag != y.flag || x.size != y.size) return false;
      ends.push_back(i + 1 + x.size);
    } else if (x.kind == syntax::TokenKind::Punct && x.flag != y.flag) {
      syntax::TokenIndex end = ends.empty() ? a.end() : ends.back();
      if (all_spacing || (i + 1 < end && a[i + 1].kind == syntax::TokenKind::Punct)) return false;
    }
    if ((x.kind == syntax::TokenKind::Ident || x.kind == syntax::TokenKind::Literal) &&
        a.text_of(x) != b.text_of(y)) {
      return false;
    }
  }
  return true;
}

// Same shape and the same spans.
inline bool same_tokens(const syntax::TokenStream& a, const syntax::TokenStream& b) {
  if (!same_shape(a, b, true)) return false;
  for (syntax::TokenIndex i{0}; i < a.end(); ++i) {
    const syntax::Token& x = a[i];
    const syntax::Token& y = b[i];
    if (x.span != y.span || x.open != y.open || x.close != y.close) return false;
  }
  return true;
}

// The rendering lexes back into the same tokens. `all_spacing` for tokens as
// the lexer makes them, whose every spacing must survive, and so must the
// rendering itself.
inline void check_rendering_relexes(const syntax::TokenStream& ts, const char* what,
                                    bool all_spacing = false) {
  std::string text = syntax::render(ts);
  syntax::TokenStream again;
  syntax::Error err;
  if (!syntax::lex_detached(text, again, err)) fail(what, err.message + " in: " + text);
  if (!same_shape(ts, again, all_spacing)) {
    fail(what, text + "\n  re-rendered: " + syntax::render(again));
  }
  if (all_spacing) check(syntax::render(again) == text, what, text);
}

}  // namespace purgify::fuzz
