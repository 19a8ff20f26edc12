// `#[derive(Purgify)]` end to end below the entry layer: the impl header,
// the where clause the bounds go into, the optional `Drop` impl, and spans.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/stop.hpp"
#include "derive_fixture.hpp"
#include "expand/fields.hpp"
#include "expand/purgify.hpp"
#include "stop_messages.hpp"
#include "syntax/parse/parser.hpp"
#include "tools/render.hpp"
#include "tools/test_entries.hpp"

namespace purgify::expand {
namespace {

using syntax::TokenStream;

using testing::canon;
using testing::Parsed;

// The expansion rendered, with the rendering of the body replaced by BODY.
std::string expand_source(std::string_view src) {
  // The body is generated on its own first, so that its text can be found in the full expansion
  // and cut out.
  std::string body;
  {
    // A separate parse for the body, since derive_purgify_impl below consumes its input.
    Parsed p(src);
    // This text equals no expected value, so source that does not parse fails its case visibly
    // instead of reaching the generator with a null root.
    if (p.input.root == nullptr) return "<no parse>";
    TokenStream method;
    // Must be the method name the derive itself puts in the body; with another name the two texts
    // would differ and nothing would be replaced.
    method.ident("purgify");
    try {
      body = syntax::render(generate_fields(p.input, std::move(method)));
    } catch (const Stop& s) {
      // A stop here does not end the function: the derive below may stop with a different message,
      // and that one is the result to check.
      body = "<body stops: " + s.message + ">";
    }
  }
  Parsed p(src);
  std::string out;
  try {
    out = syntax::render(derive_purgify_impl(std::move(p.input)));
  } catch (const Stop& s) {
    return "stop: " + s.message;
  }
  // An empty body must not enter the loop, since an empty string is found at every position and
  // BODY would be inserted without end. The search resumes 4 characters on, just past the inserted
  // word. If the body is not found, the full text stays and the comparison shows it.
  for (std::size_t at = out.find(body); !body.empty() && at != std::string::npos;
       at = out.find(body, at + 4)) {
    out.replace(at, body.size(), "BODY");
  }
  return out;
}

struct Case {
  const char* source;
  const char* expected;  // Rust text, BODY for the body
};

TEST(PurgifyExpand, ImplHeaderAndWhereClause) {
  // Inferred predicates follow the fields, not the parameter list: `x: B, y: A` gives B before A.
  // References and arrays are looked through, so `&'a [T; N]` yields `T: Purgify`, but `Vec<T>`
  // yields nothing. A skipped field adds no predicate, while the fields of a skipped variant still
  // do. A `bound` replaces the inferred predicates, and a blank one adds none, leaving the user's
  // where clause as written, trailing comma included. When predicates are appended after such a
  // comma, it is not doubled.
  const Case cases[] = {
      {"struct Key([u8; 32]);",
       "impl ::purgify::Purgify for Key { fn purgify(&mut self) { BODY } }"},
      {"struct S<T> { a: T }",
       "impl<T> ::purgify::Purgify for S<T> where T: Purgify { fn purgify(&mut self) { BODY } }"},
      {"struct S<T: Clone> where T: Default { a: T }",
       "impl<T: Clone> ::purgify::Purgify for S<T> where T: Default, T: Purgify "
       "{ fn purgify(&mut self) { BODY } }"},
      {"struct S<T> where T: Default, { a: T }",
       "impl<T> ::purgify::Purgify for S<T> where T: Default, T: Purgify "
       "{ fn purgify(&mut self) { BODY } }"},
      {"struct S<T = u8> { a: T }",
       "impl<T> ::purgify::Purgify for S<T> where T: Purgify { fn purgify(&mut self) { BODY } }"},
      {"struct S<'a, T, const N: usize> { a: &'a [T; N] }",
       "impl<'a, T, const N: usize> ::purgify::Purgify for S<'a, T, N> where T: Purgify "
       "{ fn purgify(&mut self) { BODY } }"},
      {"struct S<A, B> { x: B, y: A }",
       "impl<A, B> ::purgify::Purgify for S<A, B> where B: Purgify, A: Purgify "
       "{ fn purgify(&mut self) { BODY } }"},
      {"struct S<T> { a: Vec<T> }",
       "impl<T> ::purgify::Purgify for S<T> { fn purgify(&mut self) { BODY } }"},
      {"struct S<T> { #[purgify(skip)] a: T }",
       "impl<T> ::purgify::Purgify for S<T> { fn purgify(&mut self) { BODY } }"},
      {"#[purgify(bound = \"T: Copy\")] struct S<T> { a: T }",
       "impl<T> ::purgify::Purgify for S<T> where T: Copy { fn purgify(&mut self) { BODY } }"},
      {"#[purgify(bound = \"\")] struct S<T> { a: T }",
       "impl<T> ::purgify::Purgify for S<T> { fn purgify(&mut self) { BODY } }"},
      {"#[purgify(bound = \" \")] struct S<T> where T: Clone, { a: T }",
       "impl<T> ::purgify::Purgify for S<T> where T: Clone, { fn purgify(&mut self) { BODY } }"},
      {"#[purgify(bound = \"T: Copy\")] struct S<T> where T: Clone { a: T }",
       "impl<T> ::purgify::Purgify for S<T> where T: Clone, T: Copy "
       "{ fn purgify(&mut self) { BODY } }"},
      // The user's commas are not copied: the appends make the separators.
      {"#[purgify(bound = \"T: Copy, U: Clone,\")] struct S<T, U> where T: Eq { a: T }",
       "impl<T, U> ::purgify::Purgify for S<T, U> where T: Eq, T: Copy, U: Clone "
       "{ fn purgify(&mut self) { BODY } }"},
      {"struct S where { a: u8 }",
       "impl ::purgify::Purgify for S { fn purgify(&mut self) { BODY } }"},
      {"struct S<T> where T: Clone { a: u8 }",
       "impl<T> ::purgify::Purgify for S<T> where T: Clone { fn purgify(&mut self) { BODY } }"},
      {"enum E<T, U> { A(U), #[purgify(skip)] B { t: T } }",
       "impl<T, U> ::purgify::Purgify for E<T, U> where U: Purgify, T: Purgify "
       "{ fn purgify(&mut self) { BODY } }"},
      {"struct r#S<r#T>(r#T);",
       "impl<r#T> ::purgify::Purgify for r#S<r#T> where r#T: Purgify "
       "{ fn purgify(&mut self) { BODY } }"},
  };
  for (const Case& c : cases) {
    std::string expected = canon(c.expected);
    EXPECT_EQ(expand_source(c.source), expected) << c.source;
  }
}

TEST(PurgifyExpand, DropImpl) {
  // The second item repeats the generics and the where clause of the first, whether its predicates
  // were inferred or given by `bound`. An enum without variants gets its `Drop` impl as well.
  const Case cases[] = {
      {"#[purgify(drop)] struct S<T> { a: T }",
       "impl<T> ::purgify::Purgify for S<T> where T: Purgify { fn purgify(&mut self) { BODY } } "
       "#[doc(hidden)] impl<T> Drop for S<T> where T: Purgify "
       "{ fn drop(&mut self) { self.purgify() } }"},
      {"#[purgify(drop, bound = \"T: Copy\")] struct S<'a, T> { a: &'a T }",
       "impl<'a, T> ::purgify::Purgify for S<'a, T> where T: Copy "
       "{ fn purgify(&mut self) { BODY } } "
       "#[doc(hidden)] impl<'a, T> Drop for S<'a, T> where T: Copy "
       "{ fn drop(&mut self) { self.purgify() } }"},
      {"#[purgify(drop)] enum E {}",
       "impl ::purgify::Purgify for E { fn purgify(&mut self) { BODY } } "
       "#[doc(hidden)] impl Drop for E { fn drop(&mut self) { self.purgify() } }"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_source(c.source), canon(c.expected)) << c.source;
}

TEST(PurgifyExpand, Body) {
  // The body sits unchanged in the method's braces.
  Parsed p("struct S { a: u8, #[purgify(skip)] b: u8 }");
  ASSERT_NE(p.input.root, nullptr);
  // Spelled out in full because expand_source takes the body from generate_fields and hides it
  // behind BODY, so a wrong body would pass there. The skipped `b` is bound in the pattern but
  // gets no call.
  EXPECT_EQ(syntax::render(derive_purgify_impl(std::move(p.input))),
            canon("impl ::purgify::Purgify for S { fn purgify(&mut self) { match self { "
                  "#[allow(unused_variables, unused_assignments)] "
                  "S { a: __purgify_field_0, b: __purgify_field_1 } => { "
                  "__purgify_field_0.purgify() } _ => {} } } }"));
}

TEST(PurgifyExpand, Stops) {
  // In the third row the duplicate skip on V comes first in the source, yet the unknown option on
  // W is what gets reported. In the last row `T` alone is a type without a bound, so the string is
  // no predicate.
  const Case cases[] = {
      {"union U { a: u8 }", kUnionPurgifyPrefix},
      {"enum E { #[purgify(skip)] V(#[purgify(skip)] u8) }", kDupSkip},
      // Options are read whole before the body is built.
      {"enum E { #[purgify(skip)] V(#[purgify(skip)] u8), #[purgify(other)] W }", kUnknownPrefix},
      {"#[purgify(bound = \"T\")] struct S;", kBadBoundsPrefix},
  };
  for (const Case& c : cases) {
    std::string out = expand_source(c.source);
    // The `stop: ` part is added by expand_source when it catches the Stop. Only the start of the
    // message is compared.
    EXPECT_EQ(out.rfind(std::string("stop: ") + c.expected, 0), 0u) << c.source << ": " << out;
  }
}

TEST(PurgifyExpand, Spans) {
  // The inferred predicate: the declared parameter, then a call-site `:` and
  // `Purgify`. Made tokens are call-site; copied ones keep their spans.
  Parsed p("struct S<T>(u8, T);");
  ASSERT_NE(p.input.root, nullptr);
  // `@-` marks a call-site token. The T in the predicate is at 1:10, where the parameter is
  // declared, not at 1:17, where the field uses it. `u8` gets a call but no predicate. Unnamed
  // fields have no name to take a position from, so their bindings are call-site, whereas the
  // type's name keeps 1:8 in both the header and the pattern.
  EXPECT_EQ(syntax::render(derive_purgify_impl(std::move(p.input)), &p.map()),
            "impl@- <@1:9 T@1:10 >@1:11 :@-:@- purgify@- :@-:@- Purgify@- for@- S@1:8 <@1:9 "
            "T@1:10 >@1:11 where@- T@1:10 :@- Purgify@- {@- fn@- purgify@- (@- &@- mut@- self@- ) "
            "{@- match@- self@- {@- #@- [@- allow@- (@- unused_variables@- ,@- "
            "unused_assignments@- ) ] S@1:8 (@- __purgify_field_0@- ,@- __purgify_field_1@- ) "
            "=@->@- {@- __purgify_field_0@- .@- purgify@- (@-) ;@- __purgify_field_1@- .@- "
            "purgify@- (@-) } _@- =@->@- {@-} } } }");
}

TEST(PurgifyExpand, UserBoundSpans) {
  // Predicates from the string carry the literal's span; the separating
  // commas are made here; the input's own where clause keeps its spans.
  const std::string_view src =
      "#[purgify(bound = \"T: A, U: B\", drop)]\nstruct S<T, U> where T: C { a: T }";
  Parsed p(src);
  ASSERT_NE(p.input.root, nullptr);
  std::string out = syntax::render(derive_purgify_impl(std::move(p.input)), &p.map());
  // Every token from the string sits at 1:19, the literal's opening quote. The closing `{` is part
  // of the searched text, so neither a trailing comma nor an inferred `T: Purgify` can slip in
  // after `U: B`.
  const std::string where =
      "where@2:16 T@2:22 :@2:23 C@2:25 ,@- T@1:19 :@1:19 A@1:19 ,@- U@1:19 :@1:19 B@1:19 {@-";
  std::size_t first = out.find(where);
  // Has to be an ASSERT, since the second search starts right after this position and means
  // nothing without a first match.
  ASSERT_NE(first, std::string::npos) << out;
  // The drop impl carries the same where clause.
  EXPECT_NE(out.find(where, first + 1), std::string::npos) << out;
  // The comma between the generics is copied from the input and keeps 2:11, unlike the commas made
  // for the where clause.
  EXPECT_NE(out.find("#@- [@- doc@- (@- hidden@- ) ] impl@- <@2:9 T@2:10 ,@2:11 U@2:13 >@2:14 "
                     "Drop@- for@- S@2:8"),
            std::string::npos)
      << out;
  // Nothing in this method comes from the input, so none of its tokens has a position.
  EXPECT_NE(out.find("{@- fn@- drop@- (@- &@- mut@- self@- ) {@- self@- .@- purgify@- (@-) } }"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace purgify::expand
