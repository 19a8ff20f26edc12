// Token streams as the core builds them: marks and operators, groups,
// appends across streams, string literals, and rendering with spans.
#include "syntax/tree/token.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "syntax/lex/lexer.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"
#include "typed_ids.hpp"

namespace purgify::syntax {
namespace {

// Span ids, token indices and plain integers do not stand in for one another.
static_assert(!std::is_convertible_v<SpanId, TokenIndex>);
static_assert(!std::is_convertible_v<TokenIndex, SpanId>);
// The trait looks at implicit conversions only, so writing `SpanId{i}` out in full stays possible.
static_assert(!std::is_convertible_v<std::uint32_t, TokenIndex>);
static_assert(!std::is_convertible_v<std::uint32_t, SpanId>);
static_assert(!std::is_convertible_v<TokenIndex, std::uint32_t>);
static_assert(!std::is_convertible_v<SpanId, std::uint32_t>);

// An operator becomes one token per character, each joint except the last: `::` fills 0 and 1,
// `..=` fills 2 to 4, and the two marks and the name bring the total to 8. Rendering leaves no
// blank after a joint mark, hence `'a`.
TEST(TokenBuilder, MarksAndOperators) {
  TokenStream ts;
  ts.op("::");
  ts.op("..=");
  ts.punct('#');
  ts.punct('\'', Spacing::Joint);
  ts.ident("a");
  ASSERT_EQ(ts.size(), 8u);
  EXPECT_TRUE(ts[0_tok].joint());
  EXPECT_FALSE(ts[1_tok].joint());
  EXPECT_TRUE(ts[2_tok].joint() && ts[3_tok].joint());
  EXPECT_TRUE(ts[4_tok].is_punct('=') && !ts[4_tok].joint());
  EXPECT_TRUE(ts[5_tok].is_punct('#') && ts[5_tok].spacing() == Spacing::Alone);
  EXPECT_EQ(render(ts), ":: ..= # 'a");
}

TEST(TokenBuilder, GroupsNestAndCountTheirContents) {
  TokenStream ts;
  ts.ident("f");
  syntax::TokenIndex outer = ts.open_group(Delimiter::Parenthesis);
  ts.ident("a");
  ts.punct(',');
  syntax::TokenIndex inner = ts.open_group(Delimiter::Bracket);
  ts.literal("1");
  // Groups close innermost first. Closing this one before the brace group opens makes the two
  // siblings rather than nesting them.
  ts.close_group(inner);
  syntax::TokenIndex empty = ts.open_group(Delimiter::Brace);
  ts.close_group(empty);
  ts.close_group(outer);
  ts.ident("g");
  // A group's size counts the tokens at every depth below it, not just its direct children: `a`,
  // `,`, `[`, `1` and `{}` make 5. The next sibling is then index + size + 1, so 1 + 5 + 1 = 7 for
  // the outer group and 4 + 1 + 1 = 6 for the inner one.
  EXPECT_EQ(ts[outer].size, 5u);
  EXPECT_EQ(ts[inner].size, 1u);
  EXPECT_EQ(ts[empty].size, 0u);
  EXPECT_EQ(ts.next(outer), 7_tok);
  EXPECT_EQ(ts.next(inner), 6_tok);
  EXPECT_TRUE(ts.is_ident(7_tok, "g"));
  EXPECT_EQ(render(ts), "f ( a , [ 1 ] {} ) g");
  // The end of the range is exclusive: index 7 is `g`, which is left out.
  EXPECT_EQ(render(ts, 2_tok, 7_tok), "a , [ 1 ] {}");
}

TEST(TokenBuilder, NoneDelimitedGroupsRenderAsTheirContents) {
  TokenStream ts;
  ts.ident("a");
  syntax::TokenIndex g = ts.open_group(Delimiter::None);
  ts.ident("b");
  ts.op("::");
  ts.ident("c");
  ts.close_group(g);
  // An empty group of this kind leaves no trace in the text, not even an extra blank.
  syntax::TokenIndex e = ts.open_group(Delimiter::None);
  ts.close_group(e);
  // The joint quote has to reach through the group's invisible edge and still stick to `x`.
  ts.punct('\'', Spacing::Joint);
  syntax::TokenIndex l = ts.open_group(Delimiter::None);
  ts.ident("x");
  ts.close_group(l);
  syntax::TokenIndex p = ts.open_group(Delimiter::Parenthesis);
  syntax::TokenIndex n = ts.open_group(Delimiter::None);
  ts.ident("d");
  ts.close_group(n);
  ts.close_group(p);
  EXPECT_EQ(render(ts), "a b :: c 'x ( d )");
}

TEST(TokenBuilder, AppendCopiesTextsAcrossStreams) {
  TokenStream a;
  a.ident("first");
  syntax::TokenIndex g = a.open_group(Delimiter::Brace);
  a.ident("inside");
  a.literal("\"lit\"");
  a.close_group(g);
  a.ident("last");

  TokenStream b;
  b.ident("own");
  b.append_tree(a, 1_tok);  // the group with its contents
  b.append(a, 4_tok, 5_tok);
  b.append(a);
  EXPECT_EQ(render(b), "own { inside \"lit\" } last first { inside \"lit\" } last");
  // The size is a count and not an end index, so it holds at the group's new position.
  EXPECT_EQ(b[1_tok].size, 2u);
  EXPECT_EQ(b.text_of(3_tok), "\"lit\"");
  // The copy does not depend on the source stream.
  a = TokenStream();
  EXPECT_EQ(b.text_of(2_tok), "inside");

  // A lexed stream's pool holds the whole source; a copy takes only the texts.
  TokenStream lexed;
  Error err;
  ASSERT_TRUE(lex_detached("x /* long comment */ y", lexed, err));
  TokenStream c;
  c.append(lexed);
  // Two texts of one byte each, back to back, without the comment or the blanks of the source.
  EXPECT_EQ(c.text, "xy");
  EXPECT_EQ(render(c), "x y");
}

TEST(TokenBuilder, StringLiteralEscapes) {
  struct Case {
    std::string value;
    const char* literal;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("nul\0", 4), "\"nul\\0\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"'é 😀'", "\"'é 😀'\""},
  };
  for (const Case& c : cases) {
    TokenStream ts;
    ts.string_literal(c.value, 7_span);
    ASSERT_EQ(ts.size(), 1u);
    EXPECT_EQ(ts[0_tok].kind, TokenKind::Literal);
    EXPECT_EQ(ts[0_tok].span, 7_span);
    EXPECT_EQ(ts.text_of(0_tok), c.literal);
  }
}

// Building a long stream from many small appends reallocated on every call
// (an exact reserve per append), which made long outputs quadratic.
TEST(TokenBuilder, SmallAppendsGrowTheStreamGeometrically) {
  TokenStream one;
  one.ident("x");
  TokenStream out;
  std::size_t reallocations = 0;
  const Token* data = nullptr;
  for (int i = 0; i < 100000; ++i) {
    out.append(one);
    // A moved buffer shows as a new data pointer, and the first allocation counts as well because
    // the pointer starts null. Doubling reaches 100000 tokens in about 18 moves, so the limit of
    // 64 also leaves room for smaller growth factors, while growth on every append would give
    // 100000.
    if (out.toks.data() != data) {
      ++reallocations;
      data = out.toks.data();
    }
  }
  EXPECT_LT(reallocations, 64u);
  EXPECT_EQ(out.size(), 100000u);
}

TEST(TokenRender, Spans) {
  std::string src = "struct S<'a> {\n  é: x::Y,\n}";
  SourceMap map(src);
  TokenStream ts;
  Error err;
  ASSERT_TRUE(lex(src, map, ts, err));
  EXPECT_EQ(render(ts), "struct S < 'a > { é : x :: Y , }");
  // Columns count characters: `é` takes two bytes, yet the colon after it is at 2:4. Joint marks
  // keep their own positions though no blank parts them, and a closing delimiter prints none.
  EXPECT_EQ(render(ts, &map),
            "struct@1:1 S@1:8 <@1:9 '@1:10a@1:11 >@1:12 {@1:14 é@2:3 :@2:4 x@2:6 :@2:7:@2:8 Y@2:9 "
            ",@2:10 }");
  // Built tokens carry the call site, and ids the map does not know print alike.
  TokenStream built;
  built.ident("a");
  built.ident("b", 9999_span);
  // Of the three ids only the first shows in the output: id 1 is the span of `struct`, at 1:1.
  syntax::TokenIndex g = built.open_group(Delimiter::Parenthesis, 1_span, 2_span, 3_span);
  built.close_group(g);
  EXPECT_EQ(render(built, &map), "a@- b@- (@1:1)");
}

TEST(TokenHelpers, DecimalAndRespan) {
  EXPECT_EQ(decimal(0), "0");
  EXPECT_EQ(decimal(42), "42");
  // The largest 64-bit value, which has 20 digits.
  EXPECT_EQ(decimal(18446744073709551615ull), "18446744073709551615");

  TokenStream ts;
  Error err;
  SourceMap map("a (b [c])");
  ASSERT_TRUE(lex(map.source(), map, ts, err));
  respan(ts, 5_span);
  // Tokens lie flat in one vector, so this loop also reaches `c` two groups down. A group carries
  // separate open and close spans, and respan has to replace those too.
  for (const Token& t : ts.toks) {
    EXPECT_EQ(t.span, 5_span);
    if (t.kind == TokenKind::Group) {
      EXPECT_EQ(t.open, 5_span);
      EXPECT_EQ(t.close, 5_span);
    }
  }
}

}  // namespace
}  // namespace purgify::syntax
