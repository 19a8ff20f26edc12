// The answer check that the Rust shim relies on: a well-formed answer passes
// with its identifiers marked, a malformed one is refused with the token
// named, and identifier texts are judged as the compiler's `Ident::new`
// judges them.
#include "entry/abi_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/tree/token.hpp"
#include "typed_ids.hpp"

namespace purgify::entry {
namespace {

using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;

// What check_answer finds wrong, or "" when it passes the answer; it fails
// exactly when it says something.
std::string answer_problem(TokenStream& ts, std::uint32_t nspans,
                           const std::vector<std::string_view>& unicode_idents) {
  syntax::Error err;
  bool ok = check_answer(ts, nspans, unicode_idents, err);
  EXPECT_EQ(ok, err.message.empty());
  return err.message;
}

Token leaf(TokenKind kind, std::uint32_t off, std::uint32_t len) {
  Token t{};
  t.kind = kind;
  t.off = off;
  t.len = len;
  return t;
}
Token ident(std::uint32_t off, std::uint32_t len) { return leaf(TokenKind::Ident, off, len); }
Token literal(std::uint32_t off, std::uint32_t len) { return leaf(TokenKind::Literal, off, len); }
Token punct(char ch, std::uint8_t flag) {
  Token t{};
  t.kind = TokenKind::Punct;
  t.ch = ch;
  t.flag = flag;
  return t;
}
Token group(std::uint8_t flag, std::uint32_t size) {
  Token t{};
  t.kind = TokenKind::Group;
  t.flag = flag;
  t.size = size;
  return t;
}

TokenStream stream(std::vector<Token> toks, std::string text) {
  TokenStream ts;
  ts.toks = std::move(toks);
  ts.text = std::move(text);
  return ts;
}

TEST(AnswerCheck, WellFormedAnswersPassWithTheirIdentifiersMarked) {
  // `impl Drop for S { fn drop ( & mut self ) { } } 'a 1 r#type größe r#größe`
  const std::string text = "implDropforSfndropmutselfa1r#typegrößer#größe";
  TokenStream ts = stream(
      {ident(0, 4), ident(4, 4), ident(8, 3), ident(11, 1), group(1, 7), ident(12, 2), ident(14, 4),
       group(0, 3), punct('&', 0), ident(18, 3), ident(21, 4), group(1, 0), group(3, 3),
       punct('\'', 1), ident(25, 1), literal(26, 1), ident(27, 6), ident(33, 7), ident(40, 9)},
      text);
  const std::vector<std::string_view> known = {"r#größe"};
  EXPECT_EQ(answer_problem(ts, 1, known), "");
  for (syntax::TokenIndex i : {0_tok, 3_tok, 14_tok}) EXPECT_EQ(ts[i].flag, 0) << to_u32(i);
  // Raw: marked, the text range without `r#`.
  EXPECT_EQ(ts[16_tok].flag, PURGIFY_IDENT_RAW);
  EXPECT_EQ(ts.text_of(16_tok), "type");
  // Not ASCII: unverified unless the input held exactly this text.
  EXPECT_EQ(ts[17_tok].flag, PURGIFY_IDENT_UNVERIFIED);
  EXPECT_EQ(ts.text_of(17_tok), "größe");
  EXPECT_EQ(ts[18_tok].flag, PURGIFY_IDENT_RAW);
  EXPECT_EQ(ts.text_of(18_tok), "größe");
  // Marks and groups keep their flags.
  EXPECT_EQ(ts[4_tok].flag, 1);
  EXPECT_EQ(ts[13_tok].flag, 1);

  // A macro's `$crate` copied from the input: only the compiler can make
  // it. Nothing else with a `$` passes.
  TokenStream crate_path =
      stream({ident(0, 6), punct(':', 1), punct(':', 0), ident(6, 2)}, "$crateTr");
  EXPECT_EQ(answer_problem(crate_path, 1, {}), "");
  EXPECT_EQ(crate_path[0_tok].flag, PURGIFY_IDENT_UNVERIFIED);
  EXPECT_EQ(crate_path[3_tok].flag, 0);
  TokenStream not_crate = stream({ident(0, 5)}, "$crat");
  EXPECT_EQ(answer_problem(not_crate, 1, {}), "token 0: `$crat` is not a valid identifier");

  TokenStream empty;
  EXPECT_EQ(answer_problem(empty, 1, {}), "");
}

TEST(AnswerCheck, MalformedAnswersAreRefusedWithTheTokenNamed) {
  const std::string text = "ab1é";
  Token unknown{};
  unknown.kind = static_cast<TokenKind>(4);
  Token far_span = ident(0, 1);
  far_span.span = 2_span;
  struct Case {
    std::vector<Token> toks;
    std::string message;
  };
  const Case cases[] = {
      {{unknown}, "token 0: unknown token kind"},
      {{ident(0, 2), ident(1, 9)}, "token 1: bad text range"},
      {{ident(0, 0)}, "token 0: bad text range"},
      {{literal(UINT32_MAX, 2)}, "token 0: bad text range"},
      {{literal(0, 0)}, "token 0: bad text range"},
      // Inside the two bytes of `é`.
      {{ident(4, 1)}, "token 0: text is not UTF-8"},
      {{literal(3, 1)}, "token 0: text is not UTF-8"},
      {{ident(2, 3)}, "token 0: `1é` is not a valid identifier"},
      {{ident(2, 1)}, "token 0: `1` is not a valid identifier"},
      {{punct('a', 0)}, "token 0: not a punctuation character"},
      {{punct('\0', 0)}, "token 0: not a punctuation character"},
      {{punct('+', 2)}, "token 0: unknown spacing"},
      {{group(4, 0)}, "token 0: unknown delimiter"},
      {{group(0, 2), ident(0, 1)}, "token 0: group extends past its parent"},
      {{group(0, 2), group(1, 2), ident(0, 1), ident(0, 1)},
       "token 1: group extends past its parent"},
      // The caller's table has two spans.
      {{ident(0, 1), far_span}, "token 1: span id out of range"},
  };
  for (const Case& c : cases) {
    TokenStream ts = stream(c.toks, text);
    EXPECT_EQ(answer_problem(ts, 2, {}), c.message);
  }
}

TEST(AnswerCheck, IdentifierForms) {
  struct Case {
    std::string_view text;
    bool valid;
    bool raw;
    bool unicode;
  };
  const Case cases[] = {
      {"x", true, false, false},
      {"_", true, false, false},
      {"__purgify_field_12", true, false, false},
      {"self", true, false, false},
      {"r#type", true, true, false},
      {"r#match", true, true, false},
      {"größe", true, false, true},
      {"r#größe", true, true, true},
      {"_ö", true, false, true},
      {"", false, false, false},
      {"r#", false, true, false},
      {"r#_", false, true, false},
      {"r#self", false, true, false},
      {"r#Self", false, true, false},
      {"r#crate", false, true, false},
      {"r#super", false, true, false},
      {"r#r#x", false, true, false},
      {"1x", false, false, false},
      {"a-b", false, false, false},
      {"a b", false, false, false},
      {"$crate", false, false, false},
      {"ö-x", false, false, true},
      {"ö x", false, false, true},
      {"ö\u00a0x", false, false, true},
      {"ö\u3000x", false, false, true},
      {"1ö", false, false, true},
      {"'a", false, false, false},
      {"\xff", false, false, true},
      {"a\xc3", false, false, true},
  };
  for (const Case& c : cases) {
    IdentForm f = ident_form(c.text);
    EXPECT_EQ(f.valid, c.valid) << c.text;
    EXPECT_EQ(f.raw, c.raw) << c.text;
    EXPECT_EQ(f.unicode, c.unicode) << c.text;
  }
}

// Exactly what the compiler's `Punct::new` takes: a character that the
// punctuation list gains or loses fails here, not in the compiler.
TEST(AnswerCheck, PunctuationCharactersAreTheCompilers) {
  constexpr std::string_view kCompilers = "=<>!~+-*/%^&|@.,;:#$?'";
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    EXPECT_EQ(is_punct_char(ch), c != 0 && kCompilers.find(ch) != std::string_view::npos) << c;
  }
}

}  // namespace
}  // namespace purgify::entry
