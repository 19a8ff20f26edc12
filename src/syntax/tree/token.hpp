// Token trees with span ids, stored flat.
//
// A TokenStream is a pre-order array of tokens: a group token is followed
// directly by the tokens of its contents, and its `size` says how many array
// entries those contents take, so the whole subtree is [i, i + 1 + size).
// Every text (identifier, literal) lives in the stream's own text pool.
//
// The layout of `Token` is also the layout of the C ABI buffer that the Rust
// shim exchanges with the core, so keep it a plain struct of fixed-width
// fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/tree/ids.hpp"

namespace purgify::syntax {

enum class TokenKind : std::uint8_t { Ident = 0, Punct = 1, Literal = 2, Group = 3 };
enum class Spacing : std::uint8_t { Alone = 0, Joint = 1 };
enum class Delimiter : std::uint8_t { Parenthesis = 0, Brace = 1, Bracket = 2, None = 3 };

struct Token {
  TokenKind kind;
  // Punct: Spacing; Group: Delimiter; otherwise 0.
  std::uint8_t flag;
  // Punct: the character; otherwise 0.
  char ch;
  std::uint8_t reserved;
  // Ident, Punct, Literal: the token's span. Group: the whole group's span.
  SpanId span;
  // Group only: spans of the opening and closing delimiter.
  SpanId open;
  SpanId close;
  // Group only: number of array entries taken by the group's contents.
  std::uint32_t size;
  // Ident, Literal: text in the pool. Raw identifiers keep their `r#`.
  std::uint32_t off;
  std::uint32_t len;

  Spacing spacing() const { return static_cast<Spacing>(flag); }
  Delimiter delimiter() const { return static_cast<Delimiter>(flag); }
  bool is_punct(char c) const { return kind == TokenKind::Punct && ch == c; }
  bool is_group(Delimiter d) const { return kind == TokenKind::Group && delimiter() == d; }
  bool joint() const { return kind == TokenKind::Punct && spacing() == Spacing::Joint; }
};

class TokenStream {
 public:
  std::vector<Token> toks;
  std::string text;

  bool empty() const { return toks.empty(); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(toks.size()); }
  // The index just past the last token.
  TokenIndex end() const { return TokenIndex{size()}; }
  const Token& operator[](TokenIndex i) const { return toks[to_u32(i)]; }

  // Text of an identifier or literal token.
  std::string_view text_of(const Token& t) const { return {text.data() + t.off, t.len}; }
  std::string_view text_of(TokenIndex i) const { return text_of((*this)[i]); }
  // Index just past the token tree that starts at i.
  TokenIndex next(TokenIndex i) const {
    const Token& t = (*this)[i];
    return t.kind == TokenKind::Group ? i + 1 + t.size : i + 1;
  }
  // True when token i is an identifier with exactly this text.
  bool is_ident(TokenIndex i, std::string_view s) const {
    return (*this)[i].kind == TokenKind::Ident && text_of(i) == s;
  }

  // --- Building -----------------------------------------------------------
  void ident(std::string_view name, SpanId span = kCallSite);
  void punct(char c, Spacing spacing = Spacing::Alone, SpanId span = kCallSite);
  // A two- or three-character operator: every mark joint but the last.
  void op(std::string_view marks, SpanId span = kCallSite);
  void literal(std::string_view source_text, SpanId span = kCallSite);
  // A string literal whose value is `value`, escaped as Rust writes it.
  void string_literal(std::string_view value, SpanId span = kCallSite);
  // Opens a group; returns a handle for close_group. Groups nest.
  TokenIndex open_group(Delimiter d, SpanId open = kCallSite, SpanId close = kCallSite,
                        SpanId whole = kCallSite);
  void close_group(TokenIndex handle);
  // Copies the token trees [begin, end) of `from`. The range may start or
  // end inside invisible groups (a node read through a macro fragment's
  // group): a group that the range holds only in part is left out, the
  // tokens of it that the range holds are copied.
  void append(const TokenStream& from, TokenIndex begin, TokenIndex end);
  void append(const TokenStream& from) { append(from, TokenIndex{0}, from.end()); }
  // Appends a token copied from `from` (a group's subtree too).
  void append_tree(const TokenStream& from, TokenIndex i) { append(from, i, from.next(i)); }

 private:
  std::uint32_t add_text(std::string_view s);
  // A new token of this kind and span, every other field zero.
  Token& add(TokenKind kind, SpanId span);
};

// Decimal digits of n, for identifiers made from formatted text.
std::string decimal(std::uint64_t n);

// Gives every token of the stream, groups included, this span.
void respan(TokenStream& s, SpanId span);

// Escapes a text as the body of a Rust string literal (without the quotes).
void append_escaped(std::string& out, std::string_view value);

}  // namespace purgify::syntax
