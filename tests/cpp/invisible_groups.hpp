// Token input with the invisible groups that `macro_rules!` puts around the
// fragments it substitutes (`$t:ty`, `$l:lifetime`, ...), written in test
// source as `$( ... )`.
#pragma once

#include <cstdint>
#include <string_view>

#include "derive_fixture.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::testing {

namespace detail {

inline void copy_marking_groups(const syntax::TokenStream& in, syntax::TokenIndex begin,
                                syntax::TokenIndex end, syntax::TokenStream& out) {
  for (syntax::TokenIndex i = begin; i < end; i = in.next(i)) {
    const syntax::Token& t = in[i];
    bool fragment = t.is_punct('$') && in.next(i) < end &&
                    in[in.next(i)].is_group(syntax::Delimiter::Parenthesis);
    if (fragment) {
      // The mark before `$` lexed as joint; before a fragment it stands alone.
      if (!out.empty() && out.toks.back().kind == syntax::TokenKind::Punct) {
        out.toks.back().flag = static_cast<std::uint8_t>(syntax::Spacing::Alone);
      }
      i = in.next(i);
    }
    if (in[i].kind != syntax::TokenKind::Group) {
      out.append(in, i, i + 1);
      continue;
    }
    const syntax::Token& g = in[i];
    syntax::TokenIndex h =
        out.open_group(fragment ? syntax::Delimiter::None : g.delimiter(), g.open, g.close, g.span);
    copy_marking_groups(in, i + 1, in.next(i), out);
    out.close_group(h);
  }
}

}  // namespace detail

// Lexed source in which `$( ... )` becomes an invisible group holding `...`,
// with the spans of the parentheses.
struct Fragments {
  Lexed lexed;
  syntax::TokenStream tokens;

  explicit Fragments(std::string_view text) : lexed(text) {
    detail::copy_marking_groups(lexed.tokens, syntax::TokenIndex{0}, lexed.tokens.end(), tokens);
  }
  const syntax::SourceMap& map() const { return lexed.map; }
};

// The stream with every invisible group replaced by its contents: what a
// reader that looks through them sees.
inline void flatten_into(const syntax::TokenStream& in, syntax::TokenIndex begin,
                         syntax::TokenIndex end, syntax::TokenStream& out) {
  for (syntax::TokenIndex i = begin; i < end; i = in.next(i)) {
    const syntax::Token& g = in[i];
    if (g.kind != syntax::TokenKind::Group) {
      out.append(in, i, i + 1);
    } else if (g.delimiter() == syntax::Delimiter::None) {
      flatten_into(in, i + 1, in.next(i), out);
    } else {
      syntax::TokenIndex h = out.open_group(g.delimiter(), g.open, g.close, g.span);
      flatten_into(in, i + 1, in.next(i), out);
      out.close_group(h);
    }
  }
}

inline syntax::TokenStream flattened(const syntax::TokenStream& ts) {
  syntax::TokenStream out;
  flatten_into(ts, syntax::TokenIndex{0}, ts.end(), out);
  return out;
}

// The invisible groups of a stream.
inline int invisible_groups(const syntax::TokenStream& ts) {
  int n = 0;
  for (const syntax::Token& t : ts.toks) n += t.is_group(syntax::Delimiter::None) ? 1 : 0;
  return n;
}

}  // namespace purgify::testing
