// The entry layer: parse, expand, and answer with tokens, compile errors or
// a stop.
#include "entry/entry.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>

#include "base/stop.hpp"
#include "derive_fixture.hpp"
#include "entry/entry_internal.hpp"
#include "stop_messages.hpp"
#include "tools/render.hpp"

namespace purgify::entry {
namespace {

using syntax::TokenStream;
using testing::canon;
using testing::Lexed;

// Counts the calls of the test expansions below.
int g_expansions = 0;

// Stands in for a real expansion with output that is easy to recognise: one new identifier
// followed by a token copied from the input. That shows whether `run_entry` passes on both new
// tokens and tokens with source positions.
TokenStream fixed_expansion(syntax::DeriveInput input) {
  ++g_expansions;
  TokenStream out;
  out.ident("made");
  // The range is half-open, so 0 to 1 copies a single token.
  out.append(input.stream(), 0_tok, 1_tok);  // the input's first token, span and all
  return out;
}

// Counts before stopping, so a test can tell that the expansion was reached. There is no return
// statement because `purgify::stop` leaves by throwing. The empty message checks that a stop is
// recognised without any text.
TokenStream stopping_expansion(syntax::DeriveInput) {
  ++g_expansions;
  purgify::stop(purgify::StopKind::Unknown, "", syntax::kCallSite);
}

// Throws something other than `purgify::Stop`, for the test that such exceptions pass through
// `run_entry`.
TokenStream throwing_expansion(syntax::DeriveInput) { throw std::runtime_error("boom"); }

// Builds the expected literal through `string_literal`, so quotes or backslashes in a parser
// message need no hand-escaping. The escaping itself is checked against fixed text in
// `MessagesAreEscapedAsOneStringLiteral`.
std::string literal_of(std::string_view text) {
  TokenStream ts;
  ts.string_literal(text);
  return syntax::render(ts);
}

TEST(CompileErrors, StrayTokensGiveCompileErrorsAndNoExpansion) {
  Lexed in("struct S; x");
  // The counter is shared by the tests of this file, so each one that reads it resets it first.
  g_expansions = 0;
  EntryResult r = run_entry(in.tokens, fixed_expansion);
  EXPECT_EQ(g_expansions, 0);
  ASSERT_EQ(r.kind, EntryResult::Kind::Tokens);

  // The same failure, read from the parser directly, gives the expected text.
  syntax::DeriveInput parsed;
  syntax::Error err;
  // Taking the message from the parser keeps this test independent of its wording. The check for
  // an empty message matters, since an empty literal on both sides would otherwise compare equal.
  ASSERT_FALSE(syntax::parse_derive_input(in.tokens, parsed, err));
  ASSERT_FALSE(err.message.empty());
  EXPECT_EQ(syntax::render(r.tokens),
            ":: core :: compile_error ! { " + literal_of(err.message) + " }");
  EXPECT_EQ(syntax::render(r.tokens), syntax::render(compile_error_tokens(err)));
}

TEST(CompileErrors, EightTokensAndAGroupWithStartAndEndSpans) {
  Lexed in("struct S { a: u8 }");
  // A group's contents follow the group token in the same array: `struct` is 0, `S` is 1, the
  // brace group is 2 and `a` is 3. Their columns, 8 and 12, are the ones in the rendered texts.
  syntax::SpanId s = in.tokens[1_tok].span;  // `S`
  syntax::SpanId a = in.tokens[3_tok].span;  // `a`
  // The second tuple swaps the spans, so the end lies before the start in the source. The path and
  // `!` still take the start span and the group and its literal the end span, with no reordering.
  for (const auto& [start, end, rendered] :
       {std::tuple{
            s, a, ":@1:8:@1:8 core@1:8 :@1:8:@1:8 compile_error@1:8 !@1:8 {@1:12 \"first\"@1:12 }"},
        std::tuple{a, s,
                   ":@1:12:@1:12 core@1:12 :@1:12:@1:12 compile_error@1:12 !@1:12 {@1:8 "
                   "\"first\"@1:8 }"}}) {
    syntax::Error err{"first", start, end};
    TokenStream ts = compile_error_tokens(err);
    EXPECT_EQ(syntax::render(ts, &in.map), rendered);
    // The group's three spans are the end span alike.
    ASSERT_EQ(ts.size(), 9u);
    // The tokens `: : core : : compile_error !` occupy 0 to 6, so the group is at 7 and the
    // message literal at 8, nine in total.
    const syntax::TokenIndex g = 7_tok;
    ASSERT_EQ(ts[g].kind, syntax::TokenKind::Group);
    EXPECT_EQ(ts[g].delimiter(), syntax::Delimiter::Brace);
    EXPECT_EQ(ts[g].size, 1u);
    EXPECT_EQ(ts[g].open, ts[g].close);
    EXPECT_EQ(ts[g].open, ts[g].span);
  }
  syntax::Error err{"first", s, a};
  TokenStream ts = compile_error_tokens(err);
  // The first colon must be joint for the pair to be read as `::`; the second ends the operator
  // and is alone.
  EXPECT_EQ(ts[0_tok].spacing(), syntax::Spacing::Joint);
  EXPECT_EQ(ts[1_tok].spacing(), syntax::Spacing::Alone);
  EXPECT_EQ(ts[6_tok].spacing(), syntax::Spacing::Alone);
}

// A call-site span has no line or column and renders as `@-`. The empty source map is passed just
// to turn span rendering on.
TEST(CompileErrors, MessageWithoutSpansUsesTheCallSite) {
  syntax::Error err{"expected `,`", syntax::kCallSite, syntax::kCallSite};
  syntax::SourceMap map("");
  EXPECT_EQ(syntax::render(compile_error_tokens(err), &map),
            ":@-:@- core@- :@-:@- compile_error@- !@- {@- \"expected `,`\"@- }");
}

TEST(CompileErrors, MessagesAreEscapedAsOneStringLiteral) {
  syntax::Error err{"say \"hi\" \\ or\nnot", syntax::kCallSite, syntax::kCallSite};
  TokenStream ts = compile_error_tokens(err);
  ASSERT_EQ(ts.size(), 9u);
  EXPECT_EQ(ts[8_tok].kind, syntax::TokenKind::Literal);
  EXPECT_EQ(ts.text_of(8_tok), "\"say \\\"hi\\\" \\\\ or\\nnot\"");
}

TEST(Stop, StopIsHandedOverWithItsMessageAndNoTokens) {
  Lexed in("struct S { #[purgify(skip)] #[purgify(skip)] a: u8 }");
  EntryResult r = derive_purgify_on_drop(in.tokens);
  EXPECT_EQ(r.kind, EntryResult::Kind::Stop);
  EXPECT_EQ(r.message, kDupSkip);
  EXPECT_TRUE(r.tokens.empty());
  // What it is, and where: the second marker.
  EXPECT_EQ(r.stop_kind, StopKind::Duplicate);
  EXPECT_EQ(in.map.start_of(r.stop_span).column, 39u);

  g_expansions = 0;
  EntryResult silent = run_entry(Lexed("struct S;").tokens, stopping_expansion);
  EXPECT_EQ(g_expansions, 1);
  EXPECT_EQ(silent.kind, EntryResult::Kind::Stop);
  EXPECT_EQ(silent.message, "");
  EXPECT_TRUE(silent.tokens.empty());
}

TEST(Stop, OtherFailuresAreNotCaughtHere) {
  EXPECT_THROW(run_entry(Lexed("struct S;").tokens, throwing_expansion), std::runtime_error);
}

TEST(Entry, ExpansionOutputIsReturnedUnchanged) {
  Lexed in("pub struct S;");
  g_expansions = 0;
  EntryResult r = run_entry(in.tokens, fixed_expansion);
  EXPECT_EQ(g_expansions, 1);
  ASSERT_EQ(r.kind, EntryResult::Kind::Tokens);
  EXPECT_EQ(syntax::render(r.tokens, &in.map), "made@- pub@1:1");
}

// Expects two items, the `Drop` impl and the hidden `PurgifyOnDrop` marker impl. Passing the
// expected Rust through `canon` lexes and renders it the same way, so its layout does not matter.
TEST(Entry, OnDropEntryRunsTheOnDropExpansion) {
  EntryResult r = derive_purgify_on_drop(Lexed("struct S;").tokens);
  ASSERT_EQ(r.kind, EntryResult::Kind::Tokens);
  EXPECT_EQ(
      syntax::render(r.tokens),
      canon("impl Drop for S { fn drop(&mut self) { use ::purgify::__internal::AssertPurgify; "
            "use ::purgify::__internal::AssertPurgifyOnDrop; match self { "
            "#[allow(unused_variables, unused_assignments)] S => {} _ => {} } } } "
            "#[doc(hidden)] impl ::purgify::PurgifyOnDrop for S {}"));
}

TEST(Entry, BothEntriesAnswerParseFailuresAlike) {
  Lexed in("struct S<T> { a: T } extra");
  EntryResult a = derive_purgify(in.tokens);
  EntryResult b = derive_purgify_on_drop(in.tokens);
  ASSERT_EQ(a.kind, EntryResult::Kind::Tokens);
  ASSERT_EQ(b.kind, EntryResult::Kind::Tokens);
  // Rendered with the map, so the error's positions must agree as well as its text.
  EXPECT_EQ(syntax::render(a.tokens, &in.map), syntax::render(b.tokens, &in.map));
  EXPECT_EQ(syntax::render(a.tokens).rfind(":: core :: compile_error ! {", 0), 0u);
}

// What an entry gives, as one comparable string.
std::string outcome(const EntryResult& r, const syntax::SourceMap& map) {
  // The prefix keeps a stop and a token result from comparing equal. The stop's kind and span are
  // not part of the string.
  if (r.kind == EntryResult::Kind::Stop) return "stop: " + r.message;
  return "tokens: " + syntax::render(r.tokens, &map);
}

TEST(Entry, CallsShareNothing) {
  Lexed good("enum E<T> { A(T), #[purgify(skip)] B { x: u8 } }");
  Lexed stop("struct S(#[purgify(skip, skip)] u8);");
  Lexed bad("struct S<T { }");
  std::string first = outcome(derive_purgify_on_drop(good.tokens), good.map);
  EXPECT_EQ(first.rfind("tokens: impl", 0), 0u) << first;
  EXPECT_EQ(outcome(derive_purgify_on_drop(good.tokens), good.map), first);
  EXPECT_EQ(outcome(derive_purgify_on_drop(stop.tokens), stop.map),
            std::string("stop: ") + kDupSkip);
  EXPECT_EQ(outcome(derive_purgify_on_drop(good.tokens), good.map), first);
  std::string failed = outcome(derive_purgify_on_drop(bad.tokens), bad.map);
  EXPECT_EQ(failed.rfind("tokens: :@", 0), 0u) << failed;
  EXPECT_EQ(outcome(derive_purgify_on_drop(good.tokens), good.map), first);
  EXPECT_EQ(outcome(derive_purgify_on_drop(bad.tokens), bad.map), failed);
}

TEST(Entry, BothDerivesOnOneTypeAreIndependent) {
  Lexed in("struct S<T> { a: T, #[purgify(skip)] b: u8 }");
  // The order is one derive, the other twice, then the first again, so each is repeated both with
  // and without the other in between. The final inequality makes sure the two entries do not run
  // the same expansion.
  std::string p1 = outcome(derive_purgify(in.tokens), in.map);
  std::string d1 = outcome(derive_purgify_on_drop(in.tokens), in.map);
  std::string d2 = outcome(derive_purgify_on_drop(in.tokens), in.map);
  std::string p2 = outcome(derive_purgify(in.tokens), in.map);
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(d1, d2);
  EXPECT_NE(p1, d1);
}

}  // namespace
}  // namespace purgify::entry
