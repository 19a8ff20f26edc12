// The PurgifyOnDrop expansion: the `Drop` impl and the marker impl.
#include "expand/on_drop.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "derive_fixture.hpp"
#include "stop_messages.hpp"
#include "tools/render.hpp"
#include "tools/test_entries.hpp"

namespace purgify::expand {
namespace {

using syntax::TokenStream;
using testing::canon;
using testing::Parsed;
using testing::spanned;
using testing::stop_message;

// Feeds Rust type definitions through derive_purgify_on_drop_impl and compares the rendered tokens
// with expected Rust text put through canon. In the parameterised cases, expand gives the actual
// text and items gives the expected one by wrapping a match body in the fixed frame of the two
// impls. The tests after them spell one expansion out in full, check which tokens carry source
// positions, call impl_purgify_on_drop alone and check the stop messages. The derive consumes its
// input, so every expansion starts from a fresh Parsed.
const char kUses[] =
    "use ::purgify::__internal::AssertPurgify; use ::purgify::__internal::AssertPurgifyOnDrop;";
const char kAllow[] = "#[allow(unused_variables, unused_assignments)]";

// The two items for a type NAME with the given generics split and body.
std::string items(std::string_view impl_generics, std::string_view name,
                  std::string_view type_generics, std::string_view where_clause,
                  std::string_view body) {
  // Empty parts leave runs of spaces, as with `S` and no generics, so the comparison relies on
  // canon to bring spacing to one form.
  std::string head = std::string(impl_generics) + " ";
  // The name takes the bare arguments while `impl` takes the declarations: `impl<T: Clone>` goes
  // with `Key<T>`.
  std::string tail =
      std::string(name) + " " + std::string(type_generics) + " " + std::string(where_clause);
  // Both items share head and tail, so their headers must agree. Only the marker impl is
  // doc-hidden, and the `use` lines stand inside `drop`, ahead of the match.
  return canon("impl " + head + "Drop for " + tail + " { fn drop(&mut self) { " + kUses + " " +
               std::string(body) + " } } #[doc(hidden)] impl " + head +
               "::purgify::PurgifyOnDrop for " + tail + " {}");
}

std::string expand(std::string_view source) {
  Parsed p(source);
  // The derive takes the input by value; the rendered string is independent of `p`, which ends
  // here.
  return syntax::render(derive_purgify_on_drop_impl(std::move(p.input)));
}

struct OnDropCase {
  const char* source;
  std::string expected;
};
// Shows the input text in test names and failure messages.
inline void PrintTo(const OnDropCase& c, std::ostream* os) { *os << c.source; }

class OnDropTest : public ::testing::TestWithParam<OnDropCase> {};

TEST_P(OnDropTest, TwoItems) {
  const OnDropCase& c = GetParam();
  EXPECT_EQ(expand(c.source), c.expected) << c.source;
}

// A unit struct has nothing to bind, so its arm is empty, yet the `_` arm still follows. The allow
// attribute belongs to the first arm, not to the match.
const std::string kUnitBody = std::string("match self { ") + kAllow + " S => {} _ => {} }";

// Binding numbers count skipped fields too: in Key, `len` is bound as __purgify_field_1 but gets
// no call, so `extra` stays __purgify_field_2. Calls are joined by `;` with none after the last. A
// const parameter is reduced to its name, `const N: usize` to `N`, and an empty `where`
// disappears. When every variant is skipped, only the `_` arm is left.
INSTANTIATE_TEST_SUITE_P(
    Templates, OnDropTest,
    ::testing::Values(
        // The worked example: defaults left out, the type's own where clause,
        // no bound added.
        OnDropCase{"struct Key<T: Clone = u8> where T: Default { bytes: [u8; 32], "
                   "#[purgify(skip)] len: usize, extra: T }",
                   items("<T: Clone>", "Key", "<T>", "where T: Default",
                         std::string("match self { ") + kAllow +
                             " Key { bytes: __purgify_field_0, len: __purgify_field_1, "
                             "extra: __purgify_field_2 } => { "
                             "__purgify_field_0.purgify_or_on_drop(); "
                             "__purgify_field_2.purgify_or_on_drop() } _ => {} }")},
        OnDropCase{"struct S;", items("", "S", "", "", kUnitBody)},
        OnDropCase{"struct S<'a, T: ?Sized, const N: usize>(&'a T) where T: Send;",
                   items("<'a, T: ?Sized, const N: usize>", "S", "<'a, T, N>", "where T: Send",
                         std::string("match self { ") + kAllow +
                             " S(__purgify_field_0) => { __purgify_field_0.purgify_or_on_drop() } "
                             "_ => {} }")},
        OnDropCase{"struct S<T> where;", items("<T>", "S", "<T>", "", kUnitBody)},
        OnDropCase{"enum E<T> { #[purgify(skip)] A(T), #[purgify(skip)] B }",
                   items("<T>", "E", "<T>", "", "match self { _ => {} }")},
        // Options on the type are not this derive's business.
        OnDropCase{"#[purgify(bound = \"T: Clone\")] struct S;", items("", "S", "", "", kUnitBody)},
        OnDropCase{"#[purgify(drop)] struct S;", items("", "S", "", "", kUnitBody)},
        OnDropCase{"#[purgify(skip)] #[purgify(skip)] #[purgify(what = 1)] struct S;",
                   items("", "S", "", "", kUnitBody)},
        // Lists that carry nothing pass on fields too.
        OnDropCase{"struct S(#[purgify] #[purgify = \"x\"] #[purgify()] u8);",
                   items("", "S", "", "",
                         std::string("match self { ") + kAllow +
                             " S(__purgify_field_0) => { __purgify_field_0.purgify_or_on_drop() } "
                             "_ => {} }")}));

// Written without items or kUnitBody, so a mistake in those helpers, which the table could share,
// shows up here.
TEST(OnDrop, UnitStructExactly) {
  EXPECT_EQ(
      expand("struct S;"),
      canon("impl Drop for S { fn drop(&mut self) { use ::purgify::__internal::AssertPurgify; "
            "use ::purgify::__internal::AssertPurgifyOnDrop; match self { "
            "#[allow(unused_variables, unused_assignments)] S => {} _ => {} } } } "
            "#[doc(hidden)] impl ::purgify::PurgifyOnDrop for S {}"));
}

TEST(OnDrop, OnlyInputTokensCarrySpans) {
  Parsed p("struct Key<T: Clone = u8> where T: Default { x: T }");
  // Columns count from 1, so `Key` is at 1:8. The default `= u8` leaves no entry. The binding
  // takes the position of its field's name, 1:46, both in the pattern and in the call.
  TokenStream out = derive_purgify_on_drop_impl(std::move(p.input));
  // Drop impl: generics, name, type generics, where clause, then the body's
  // name and field; the marker impl repeats the generics and the name.
  EXPECT_EQ(spanned(out, p.map()),
            "<@1:11 T@1:12 :@1:13 Clone@1:15 >@1:25 Key@1:8 <@1:11 T@1:12 >@1:25 "
            "where@1:27 T@1:33 :@1:34 Default@1:36 Key@1:8 x@1:46 __purgify_field_0@1:46 "
            "__purgify_field_0@1:46 "
            "<@1:11 T@1:12 :@1:13 Clone@1:15 >@1:25 Key@1:8 <@1:11 T@1:12 >@1:25 "
            "where@1:27 T@1:33 :@1:34 Default@1:36");
}

// The input is passed without a move here, and the enum's variant leaves no trace in the item.
TEST(OnDrop, MarkerImplAlone) {
  Parsed p("enum E<'a, T = u8> where T: 'a { A(&'a T) }");
  EXPECT_EQ(
      syntax::render(impl_purgify_on_drop(p.input)),
      canon("#[doc(hidden)] impl<'a, T> ::purgify::PurgifyOnDrop for E<'a, T> where T: 'a {}"));
}

TEST(OnDrop, StopsComeFromTheBodyBeforeAnythingIsMade) {
  // The whole message must match. The second source shows that a skip on a variant and another on
  // a field inside it count as a duplicate, just like two in one list.
  const char* dup = kDupSkip;
  for (const char* source : {"struct S(#[purgify(skip, skip)] u8);",
                             "enum E { #[purgify(skip)] A(#[purgify(skip)] u8) }"}) {
    Parsed p(source);
    EXPECT_EQ(stop_message([&] { derive_purgify_on_drop_impl(std::move(p.input)); }), dup)
        << source;
  }
  Parsed u("union U { a: u8 }");
  std::string msg = stop_message([&] { derive_purgify_on_drop_impl(std::move(u.input)); });
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test
  // and the rest of the message is free.
  EXPECT_EQ(msg.rfind(std::string(kUnionOnDropPrefix) + "Data::Union", 0), 0u) << msg;

  // The missing comma between the two words makes the list unparsable, which is a different stop
  // from the duplicate above.
  Parsed bad("struct S { #[purgify(skip skip)] a: u8 }");
  msg = stop_message([&] { derive_purgify_on_drop_impl(std::move(bad.input)); });
  EXPECT_EQ(msg.rfind(std::string(kUnparsablePrefix) + "Meta::List", 0), 0u) << msg;
}

}  // namespace
}  // namespace purgify::expand
