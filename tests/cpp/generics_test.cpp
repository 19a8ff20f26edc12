// The generics split and the editable copy of a derive input's generics.
#include "expand/generics.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "derive_fixture.hpp"
#include "tools/render.hpp"

namespace purgify::expand {
namespace {

using namespace syntax;
using testing::canon;
using testing::loose;
using testing::Parsed;

// The three parts are those an impl needs: the parameters after `impl`, the arguments after the
// type's name, and the where clause. An empty string stands for no tokens at all, not even `<>`.
struct SplitCase {
  const char* source;
  const char* impl_generics;
  const char* type_generics;
  const char* where_clause;
};
// Shows the input text in test names and failure messages.
inline void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.source; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, ThreeParts) {
  const SplitCase& c = GetParam();
  Parsed p(c.source);
  GenericsSplit s = split_generics(p.input);
  // Copied marks keep the input's spacing, which the spans tests check.
  EXPECT_EQ(loose(s.impl_generics), loose(c.impl_generics)) << c.source;
  // This part has names alone. Bounds, attributes, the `const` keyword and const types are gone,
  // so `const N: usize` is reduced to `N`.
  EXPECT_EQ(loose(s.type_generics), loose(c.type_generics)) << c.source;
  EXPECT_EQ(loose(s.where_clause), loose(c.where_clause)) << c.source;
}

// Defaults are dropped from both lists, since Rust does not accept them on impl parameters, and a
// colon with no bound after it goes too. A comma travels with the parameter it follows: in `<T,
// 'a>` it stays behind `T`, which therefore ends up with a trailing comma, while `'a` had none and
// needs a new one. In `<T, 'a: 'b, 'b, U>` both lifetimes bring their own commas and nothing is
// made.
INSTANTIATE_TEST_SUITE_P(
    Params, SplitTest,
    ::testing::Values(
        SplitCase{"struct S;", "", "", ""}, SplitCase{"struct S<>;", "", "", ""},
        SplitCase{"struct S<T>(T);", "<T>", "<T>", ""},
        SplitCase{"struct Key<T: Clone = u8> where T: Default { extra: T }", "<T: Clone>", "<T>",
                  "where T: Default"},
        SplitCase{"struct S<T = u8>(T);", "<T>", "<T>", ""},
        SplitCase{"struct S<T = Vec<u8>>(T);", "<T>", "<T>", ""},
        SplitCase{"struct S<T:>(T);", "<T>", "<T>", ""},
        SplitCase{"struct S<T: Iterator<Item = u8>>(T);", "<T: Iterator<Item = u8>>", "<T>", ""},
        SplitCase{"struct S<T: Clone + Send +, U: ?Sized>(T, U);", "<T: Clone + Send +, U: ?Sized>",
                  "<T, U>", ""},
        SplitCase{"struct S<'a, T, const N: usize> { a: &'a [T; N] }", "<'a, T, const N: usize>",
                  "<'a, T, N>", ""},
        SplitCase{"struct S<const N: usize = 3, const M: u8 = { 1 + 1 }>;",
                  "<const N: usize, const M: u8>", "<N, M>", ""},
        SplitCase{"struct S<'a, 'b: 'a + 'static>(&'a u8, &'b u8);", "<'a, 'b: 'a + 'static>",
                  "<'a, 'b>", ""},
        // Lifetimes move to the front; the one comma that moving removes is
        // made anew, every other comma is the input's.
        SplitCase{"struct S<T, 'a>(T, &'a u8);", "<'a, T,>", "<'a, T,>", ""},
        SplitCase{"struct S<T, 'a: 'b, 'b, U>(T, U, &'a u8, &'b u8);", "<'a: 'b, 'b, T, U>",
                  "<'a, 'b, T, U>", ""},
        SplitCase{"struct S<T, U, 'a, 'b>(T, U, &'a u8, &'b u8);", "<'a, 'b, T, U,>",
                  "<'a, 'b, T, U,>", ""},
        SplitCase{"struct S<'a, T,>(&'a T);", "<'a, T,>", "<'a, T,>", ""},
        SplitCase{"struct S<'a,>(&'a u8);", "<'a,>", "<'a,>", ""},
        SplitCase{"struct S<#[cfg(x)] 'a, #[cfg(y)] #[doc = \"t\"] T: Copy = u8, "
                  "#[cfg(z)] const N: u8 = 1>(&'a T);",
                  "<#[cfg(x)] 'a, #[cfg(y)] #[doc = \"t\"] T: Copy, #[cfg(z)] const N: u8>",
                  "<'a, T, N>", ""},
        // Where clauses: nothing when absent or empty, else as written.
        SplitCase{"struct S<T> where { a: T }", "<T>", "<T>", ""},
        SplitCase{"struct S<T>(T) where;", "<T>", "<T>", ""},
        SplitCase{"struct S<T> where T: Default, { a: T }", "<T>", "<T>", "where T: Default,"},
        SplitCase{"struct S<T, U>(T, U) where T: A, U: B<T> + ?Sized;", "<T, U>", "<T, U>",
                  "where T: A, U: B<T> + ?Sized"},
        SplitCase{"enum E<'a, T> where 'a: 'static, T: for<'c> Fn(&'c u8), { A(&'a T) }", "<'a, T>",
                  "<'a, T>", "where 'a: 'static, T: for<'c> Fn(&'c u8),"},
        SplitCase{"union U<T: Copy> where T: Clone { a: T }", "<T: Copy>", "<T>",
                  "where T: Clone"}));

TEST(SplitSpans, InputTokensKeepTheirSpansTheMadeCommaIsCallSite) {
  Parsed p("struct S<T, 'a>(T, &'a u8) where T: A;");
  GenericsSplit s = split_generics(p.input);
  // The comma at 1:11 followed `T` in the source and still does. The one after `'a` has no source
  // position, hence `@-`. Both lists are equal here because neither parameter has a bound.
  EXPECT_EQ(render(s.impl_generics, &p.map()), "<@1:9 '@1:13a@1:14 ,@- T@1:10 ,@1:11 >@1:15");
  EXPECT_EQ(render(s.type_generics, &p.map()), "<@1:9 '@1:13a@1:14 ,@- T@1:10 ,@1:11 >@1:15");
  EXPECT_EQ(render(s.where_clause, &p.map()), "where@1:28 T@1:34 :@1:35 A@1:37");
}

TEST(SplitSpans, DefaultsAreLeftOutBoundsKept) {
  Parsed p("struct S<T: Clone = u8, const N: u8 = 1>;");
  GenericsSplit s = split_generics(p.input);
  // The default `= u8` covers columns 19 to 22 and is cut out between the bound and the comma at
  // 1:23, which is kept. The second default goes the same way, leaving `>` at 1:40 directly after
  // the type.
  EXPECT_EQ(render(s.impl_generics, &p.map()),
            "<@1:9 T@1:10 :@1:11 Clone@1:13 ,@1:23 const@1:25 N@1:31 :@1:32 u8@1:34 >@1:40");
  EXPECT_EQ(render(s.type_generics, &p.map()), "<@1:9 T@1:10 ,@1:23 N@1:31 >@1:40");
}

// Lexes without a source map, so the predicates carry call site spans and can be told from input
// tokens by `@-`. A text that does not lex fails the test but does not end it, as the helper has
// to return a stream.
TokenStream detached(std::string_view text) {
  TokenStream ts;
  Error err;
  EXPECT_TRUE(lex_detached(text, ts, err)) << err.message;
  return ts;
}

// Predicates are appended in the order listed and are not sorted, which the case with `B` before
// `A` shows.
struct AppendCase {
  const char* source;
  std::vector<const char*> predicates;
  const char* where_clause;
};
// Shows the input text in test names and failure messages.
inline void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.source; }

class AppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendTest, CommaRule) {
  const AppendCase& c = GetParam();
  Parsed p(c.source);
  GenericsCopy copy(p.input);
  // Called even when no predicate follows. A where clause that stays empty must still split to
  // nothing, as in the case with an empty list and an empty expectation.
  copy.ensure_where_clause();
  // A comma is made just where the clause has a predicate and does not already end in one. For
  // `where A: X, B: Y,` the first append uses the comma that is there and the second makes its
  // own, giving `B: Y, B: P, A: P`.
  for (const char* pred : c.predicates) copy.append_predicate(detached(pred));
  GenericsSplit s = copy.split();
  EXPECT_EQ(loose(s.where_clause), loose(c.where_clause)) << c.source;
  // The parameters are never touched.
  GenericsSplit own = split_generics(p.input);
  // Both sides derive from the same input tokens, so an exact comparison is possible here where
  // the where clause needs the loose one.
  EXPECT_EQ(render(s.impl_generics), render(own.impl_generics));
  EXPECT_EQ(render(s.type_generics), render(own.type_generics));
}

// With nothing appended, a clause keeps the trailing comma it had: `where T: A,` comes back
// unchanged. An empty `where` in the source behaves as if it were absent and gets its first
// predicate without a leading comma.
INSTANTIATE_TEST_SUITE_P(
    WhereClause, AppendTest,
    ::testing::Values(AppendCase{"struct S<T>(T);", {"T: Purgify"}, "where T: Purgify"},
                      AppendCase{"struct S<T>(T);", {}, ""},
                      AppendCase{"struct S<T> where { a: T }", {"T: P"}, "where T: P"},
                      AppendCase{"struct S<T> where T: A { a: T }", {"T: P"}, "where T: A, T: P"},
                      AppendCase{"struct S<T> where T: A, { a: T }", {"T: P"}, "where T: A, T: P"},
                      AppendCase{"struct S<T> where T: A, { a: T }", {}, "where T: A,"},
                      AppendCase{"struct S<A, B>(A, B);",
                                 {"B: Purgify", "A: Purgify"},
                                 "where B: Purgify, A: Purgify"},
                      AppendCase{"struct S<A, B>(A, B) where A: X, B: Y,;",
                                 {"B: P", "A: P"},
                                 "where A: X, B: Y, B: P, A: P"}));

TEST(GenericsCopy, SpansOfTheWhereKeywordAndTheMadeCommas) {
  Parsed none("struct S<T>(T);");
  GenericsCopy a(none.input);
  a.ensure_where_clause();
  a.ensure_where_clause();  // once is enough
  a.append_predicate(detached("T: P"));
  // There is no where clause in the source, so the keyword is made and has no position. No comma
  // precedes the first predicate.
  EXPECT_EQ(render(a.split().where_clause, &none.map()), "where@- T@- :@- P@-");

  Parsed own("struct S<T>(T) where T: A;");
  GenericsCopy b(own.input);
  b.ensure_where_clause();
  b.append_predicate(detached("T: P"));
  // The existing keyword stays at 1:16 with its own span. Of the punctuation, the separating comma
  // is new.
  EXPECT_EQ(render(b.split().where_clause, &own.map()),
            "where@1:16 T@1:22 :@1:23 A@1:25 ,@- T@- :@- P@-");
  // The input's own split is unchanged by the copy.
  EXPECT_EQ(render(split_generics(own.input).where_clause), canon("where T: A"));
}

TEST(GenericsCopy, AppendsATokenRange) {
  Parsed p("struct S<T>(T) where T: A, ;");
  // Token numbers: X 0, `:` 1, Y 2, `,` 3, T 4, `:` 5, Q 6, `+` 7, R 8, `,` 9, Z 10.
  TokenStream from = detached("X: Y, T: Q + R, Z");
  GenericsCopy copy(p.input);
  copy.ensure_where_clause();
  // The end is exclusive, so 4 to 9 takes `T: Q + R` and leaves out the comma at 9. The source
  // clause already ends in a comma, and none is added before the range.
  copy.append_predicate(from, 4_tok, 9_tok);
  EXPECT_EQ(render(copy.split().where_clause), canon("where T: A, T: Q + R"));
}

}  // namespace
}  // namespace purgify::expand
