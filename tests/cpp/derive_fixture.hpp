// Lexing and parsing Rust source for the expansion tests, and canonical
// renderings to compare against.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/stop.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"
#include "typed_ids.hpp"

namespace purgify::testing {

// Source text lexed with positions.
struct Lexed {
  syntax::SourceMap map;
  syntax::TokenStream tokens;

  explicit Lexed(std::string_view text) : map(text) {
    syntax::Error err;
    EXPECT_TRUE(syntax::lex(text, map, tokens, err)) << err.message;
  }
};

// A type definition lexed and parsed; the map gives the positions of its spans.
struct Parsed {
  Lexed lexed;
  syntax::DeriveInput input;

  // Empty, for tests that parse tokens they built themselves into `input`.
  Parsed() : lexed("") {}
  explicit Parsed(std::string_view text) : lexed(text) {
    syntax::Error err;
    // Thrown rather than asserted: every test reads the tree right after.
    if (!syntax::parse_derive_input(lexed.tokens, input, err)) {
      throw std::runtime_error(std::string(text) + ": " + err.message);
    }
  }
  const syntax::SourceMap& map() const { return lexed.map; }
};

// The canonical rendering of Rust text (spans off), for expectations written
// as readable Rust.
inline std::string canon(std::string_view text) {
  syntax::TokenStream ts;
  syntax::Error err;
  EXPECT_TRUE(syntax::lex_detached(text, ts, err)) << text << ": " << err.message;
  return syntax::render(ts);
}

// The rendering with every mark taken as alone: for token sequences whose
// marks keep the spacing they had in differing inputs.
inline std::string loose(syntax::TokenStream ts) {
  for (syntax::Token& t : ts.toks) {
    if (t.kind == syntax::TokenKind::Punct)
      t.flag = static_cast<std::uint8_t>(syntax::Spacing::Alone);
  }
  return syntax::render(ts);
}

inline std::string loose(std::string_view text) {
  syntax::TokenStream ts;
  syntax::Error err;
  EXPECT_TRUE(syntax::lex_detached(text, ts, err)) << text << ": " << err.message;
  return loose(std::move(ts));
}

// Only the tokens that carry a span other than the call site, each as
// `text@L:C` (groups by their opening delimiter), in stream order.
inline std::string spanned(const syntax::TokenStream& ts, const syntax::SourceMap& map) {
  std::string out;
  for (syntax::TokenIndex i{0}; i < ts.end(); ++i) {
    const syntax::Token& t = ts[i];
    bool group = t.kind == syntax::TokenKind::Group;
    if ((group ? t.open : t.span) == syntax::kCallSite &&
        (!group || (t.close == syntax::kCallSite && t.span == syntax::kCallSite))) {
      continue;
    }
    if (!out.empty()) out.push_back(' ');
    if (group) {
      syntax::TokenStream one;
      one.open_group(t.delimiter(), t.open, t.close, t.span);
      out += syntax::render(one, &map);
      continue;
    }
    out += syntax::render(ts, i, i + 1, &map);
  }
  return out;
}

// The message of the stop that `f` ends with, or "<no stop>".
template <class F>
std::string stop_message(F&& f) {
  try {
    f();
  } catch (const purgify::Stop& s) {
    return s.message;
  }
  return "<no stop>";
}

}  // namespace purgify::testing
