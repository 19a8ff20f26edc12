// The field-wiping body, binding names and the skip marker.
#include "expand/fields.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "derive_fixture.hpp"
#include "stop_messages.hpp"
#include "syntax/tree/dump.hpp"
#include "tools/render.hpp"
#include "tools/test_entries.hpp"

namespace purgify::expand {
namespace {

using syntax::TokenStream;
using testing::canon;
using testing::Parsed;
using testing::spanned;
using testing::stop_message;

// Builds a one-word method stream for generate_fields. The identifier gets no span here, so the
// span tests below see nothing of it unless a caller builds its own stream with one.
TokenStream method(std::string_view name) {
  TokenStream m;
  m.ident(name);
  return m;
}

// Parses, expands and renders in one step. The Parsed object is a local that stays alive until
// rendering is done, because the generator reads from its input. Rendering gets no source map, so
// the result is plain text without positions, fit to be compared with canon().
std::string body_of(std::string_view source, std::string_view m = "purgify") {
  Parsed p(source);
  return syntax::render(generate_fields(p.input, method(m)));
}

// Stands before every expected arm rather than once before the match. A skipped field is still
// bound in its pattern but gets no call, so without the attribute rustc would warn about the
// unused binding.
const char kAllow[] = "#[allow(unused_variables, unused_assignments)]";

// Puts the attribute before one arm. Commas are left to the caller: an arm followed by another
// ends in `},` or `{},`, while the last one before `_` has none.
std::string arm(std::string_view text) { return std::string(kAllow) + " " + std::string(text); }

// An empty `arms` means that no arm is generated, as for `enum E {}` or an enum whose variants are
// all skipped. The match then holds just the fallback.
struct BodyCase {
  const char* source;
  std::string arms;  // everything between `match self {` and `_ => {} }`
};
// Shows the input text in test names and failure messages.
inline void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.source; }

class BodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyTest, Tokens) {
  const BodyCase& c = GetParam();
  // With empty arms the joined text has two spaces in a row. Passing it through canon keeps such
  // spacing from deciding the comparison with the rendered tokens.
  EXPECT_EQ(body_of(c.source), canon("match self { " + c.arms + " _ => {} }")) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BodyTest,
    ::testing::Values(
        // The worked example: a tuple variant with a skipped field, a named
        // variant, a skipped variant (no arm) and a unit variant.
        BodyCase{"enum Sample { A(u8, #[purgify(skip)] u16), B { x: u8 }, "
                 "#[purgify(skip)] Hidden(u32), D }",
                 arm("Sample::A(__purgify_field_0, __purgify_field_1) => "
                     "{ __purgify_field_0.purgify() },") +
                     " " +
                     arm("Sample::B { x: __purgify_field_0 } => { __purgify_field_0.purgify() },") +
                     " " + arm("Sample::D => {}")},
        BodyCase{"struct S;", arm("S => {}")}, BodyCase{"struct S {}", arm("S {} => {}")},
        BodyCase{"struct S();", arm("S () => {}")},
        BodyCase{"struct S { a: A, #[purgify(skip)] b: B }",
                 arm("S { a: __purgify_field_0, b: __purgify_field_1 } => "
                     "{ __purgify_field_0.purgify() }")},
        BodyCase{"struct S<T> where T: Clone { a: T }",
                 arm("S { a: __purgify_field_0 } => { __purgify_field_0.purgify() }")},
        BodyCase{"pub struct S(pub u8, u16, u32);",
                 arm("S(__purgify_field_0, __purgify_field_1, __purgify_field_2) => "
                     "{ __purgify_field_0.purgify(); __purgify_field_1.purgify(); "
                     "__purgify_field_2.purgify() }")},
        BodyCase{"struct S { r#type: u8, #[purgify(skip)] #[purgify()] a: u8 }",
                 arm("S { r#type: __purgify_field_0, a: __purgify_field_1 } => "
                     "{ __purgify_field_0.purgify() }")},
        // Every field is bound by number, so that no name in scope (a
        // constant, a unit struct or variant) can stand for the field.
        BodyCase{"struct H { KEY_LEN: usize, secret: [u8; 4] }",
                 arm("H { KEY_LEN: __purgify_field_0, secret: __purgify_field_1 } => "
                     "{ __purgify_field_0.purgify(); __purgify_field_1.purgify() }")},
        BodyCase{"struct S { größe: u8, 名前: u8 }",
                 arm("S { größe: __purgify_field_0, 名前: __purgify_field_1 } => "
                     "{ __purgify_field_0.purgify(); __purgify_field_1.purgify() }")},
        BodyCase{"enum E {}", ""},
        BodyCase{"enum E { #[purgify(skip)] A, #[purgify(skip)] B(u8) }", ""},
        BodyCase{"enum E { V(u8, #[purgify(skip)] u16, u32) }",
                 arm("E::V(__purgify_field_0, __purgify_field_1, __purgify_field_2) => "
                     "{ __purgify_field_0.purgify(); __purgify_field_2.purgify() }")},
        BodyCase{"enum E { A { #[purgify(skip)] x: u8, #[purgify(skip)] y: u8 }, B }",
                 arm("E::A { x: __purgify_field_0, y: __purgify_field_1 } => {},") + " " +
                     arm("E::B => {}")},
        BodyCase{"enum E { A = 1, B = 2 }", arm("E::A => {},") + " " + arm("E::B => {}")}));

// Which attribute lists carry the skip marker, and which the skip test
// refuses. The field is the second of `struct S(u8, ATTRS u16);`: skipped,
// it gets no call; the variant is the one of `enum E { ATTRS V }`.
constexpr const char kSkipped[] = "<skipped>";
// The expectations are held as std::string, so comparing them with these markers compares text and
// not addresses.
constexpr const char kKept[] = "<kept>";

// Field and variant have separate outcomes because the same list can be refused with different
// messages: `#[purgify(drop)]` gives kDropOnStructField on one and kDropOnVariant on the other.
struct SkipCase {
  const char* attrs;
  std::string on_field;  // kSkipped, kKept or the stop message
  std::string on_variant;
};
// Shows the input text in test names and failure messages.
inline void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.attrs; }

class SkipMarkerTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipMarkerTest, OnField) {
  const SkipCase& c = GetParam();
  // The first field carries no attribute and so keeps its call, which shows that a marker on the
  // second field affects that field alone.
  std::string source = std::string("struct S(u8, ") + c.attrs + " u16);";
  // Anything that is not one of the two markers is taken as the full text of an expected stop.
  // Parsing happens outside the lambda, so the stop has to come from the generator.
  if (c.on_field != kSkipped && c.on_field != kKept) {
    Parsed p(source);
    EXPECT_EQ(stop_message([&] { generate_fields(p.input, method("purgify")); }), c.on_field);
    return;
  }
  // Just the list of calls depends on the outcome. The pattern expected below binds both fields
  // either way, since a tuple pattern has to account for each position.
  std::string calls = c.on_field == kSkipped
                          ? "__purgify_field_0.purgify()"
                          : "__purgify_field_0.purgify(); __purgify_field_1.purgify()";
  EXPECT_EQ(
      body_of(source),
      canon("match self { " + arm("S(__purgify_field_0, __purgify_field_1) => { " + calls + " }") +
            " _ => {} }"))
      << c.attrs;
}

TEST_P(SkipMarkerTest, OnVariant) {
  const SkipCase& c = GetParam();
  // The attributes are pasted in as they stand, which is why the `/// skip` case brings its own
  // newline. Without it the comment would run on over ` V }` and the source would not parse.
  std::string source = std::string("enum E { ") + c.attrs + " V }";
  if (c.on_variant != kSkipped && c.on_variant != kKept) {
    Parsed p(source);
    EXPECT_EQ(stop_message([&] { generate_fields(p.input, method("purgify")); }), c.on_variant);
    return;
  }
  // Unlike a skipped field, which stays bound, a skipped variant disappears entirely and its
  // values fall through to `_`.
  EXPECT_EQ(body_of(source),
            canon(c.on_variant == kSkipped ? "match self { _ => {} }"
                                           : "match self { " + arm("E::V => {}") + " _ => {} }"))
      << c.attrs;
}

// Any of the three delimiters and a trailing comma are accepted, but the attribute path must be
// exactly `purgify`: `other::purgify` and `::purgify` are ignored like foreign attributes. Reading
// goes on after a skip has been found, so the bad option in `#[purgify(skip)] #[purgify(a::skip)]`
// is still refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, SkipMarkerTest,
    ::testing::Values(
        SkipCase{"#[purgify(skip)]", kSkipped, kSkipped},
        SkipCase{"#[purgify(skip,)]", kSkipped, kSkipped},
        SkipCase{"#[purgify[skip]]", kSkipped, kSkipped},
        SkipCase{"#[purgify{skip}]", kSkipped, kSkipped},
        SkipCase{"#[doc = \"x\"] #[purgify(skip)] #[other]", kSkipped, kSkipped},
        SkipCase{"#[purgify()]", kKept, kKept}, SkipCase{"#[purgify]", kKept, kKept},
        SkipCase{"#[purgify = \"x\"]", kKept, kKept},
        SkipCase{"#[other::purgify(skip)]", kKept, kKept},
        SkipCase{"#[::purgify(skip)]", kKept, kKept}, SkipCase{"#[skip]", kKept, kKept},
        SkipCase{"#[other(skip)]", kKept, kKept}, SkipCase{"/// skip\n", kKept, kKept},
        // Refused where they stand, whatever else the list holds.
        SkipCase{"#[purgify(skip = true)]", kSkipArgs, kSkipArgs},
        SkipCase{"#[purgify(skip(x))]", kSkipArgs, kSkipArgs},
        SkipCase{"#[purgify(skip, skip[])]", kSkipArgs, kSkipArgs},
        SkipCase{"#[purgify(drop)]", kDropOnStructField, kDropOnVariant},
        SkipCase{"#[purgify(skip, drop, bound = \"T: A\")]", kDropOnStructField, kDropOnVariant},
        SkipCase{"#[purgify(Skip)]", unknown_option({"Skip"}), unknown_option({"Skip"})},
        SkipCase{"#[purgify(r#skip)]", unknown_option({"r#skip"}), unknown_option({"r#skip"})},
        SkipCase{"#[purgify(::skip)]", unknown_option({"skip"}, true),
                 unknown_option({"skip"}, true)},
        SkipCase{"#[purgify(skip)] #[purgify(a::skip)]", unknown_option({"a", "skip"}),
                 unknown_option({"a", "skip"})}));

TEST(BodySpans, InputNamesKeepTheirSpansEverythingElseIsCallSite) {
  // NAME, VARIANT and named field names come from the input, and a named
  // field's binding takes its name's span; tuple bindings, the `:` after a
  // field's name, the method and every other made token are call site.
  Parsed p("enum Sample { A(u8), B { x: u8 }, D }");
  TokenStream body = generate_fields(p.input, method("purgify"));
  EXPECT_EQ(spanned(body, p.map()),
            "Sample@1:6 A@1:15 Sample@1:6 B@1:22 x@1:26 __purgify_field_0@1:26 "
            "__purgify_field_0@1:26 Sample@1:6 D@1:35");
}

TEST(BodySpans, MethodTokensKeepTheCallersSpans) {
  Parsed p("struct S { a: u8, b: u8 }");
  TokenStream m;
  m.ident("wipe", p.lexed.tokens[1_tok].span);  // the span of `S`
  TokenStream body = generate_fields(p.input, m);
  EXPECT_EQ(spanned(body, p.map()),
            "S@1:8 a@1:12 __purgify_field_0@1:12 b@1:19 __purgify_field_1@1:19 "
            "__purgify_field_0@1:12 wipe@1:8 __purgify_field_1@1:19 wipe@1:8");
}

TEST(FieldIdent, EveryFieldIsNumberedNamedOnesTakeTheirNamesSpan) {
  Parsed p("struct S { r#as: u8, b: u16 }");
  Parsed t("struct T(u8);");
  const syntax::Node* named = p.input.root->child(syntax::slot::DeriveInput::data);
  const syntax::Node* fields = named->child(syntax::slot::DataStruct::fields);
  std::vector<const syntax::Node*> list;
  for (const syntax::Slot& s : fields->list(syntax::slot::FieldsNamed::named)) {
    if (s.is_node()) list.push_back(s.node);
  }
  ASSERT_EQ(list.size(), 2u);
  // The name gives only its span: a raw one too, and whatever the index.
  EXPECT_EQ(syntax::render(field_ident(7, p.input, list[0]), &p.map()), "__purgify_field_7@1:12");
  EXPECT_EQ(syntax::render(field_ident(0, p.input, list[1]), &p.map()), "__purgify_field_0@1:22");

  const syntax::Node* tdata = t.input.root->child(syntax::slot::DeriveInput::data);
  const syntax::Node* tfields = tdata->child(syntax::slot::DataStruct::fields);
  const syntax::Node* f = nullptr;
  for (const syntax::Slot& s : tfields->list(syntax::slot::FieldsUnnamed::unnamed)) {
    if (s.is_node()) f = s.node;
  }
  ASSERT_NE(f, nullptr);
  for (std::size_t i : {0u, 1u, 12u, 4096u}) {
    EXPECT_EQ(syntax::render(field_ident(i, t.input, f), &t.map()),
              "__purgify_field_" + std::to_string(i) + "@-");
  }
}

struct StopCase {
  const char* source;
  const char* message;
};
// Shows the input text in test names and failure messages.
inline void PrintTo(const StopCase& c, std::ostream* os) { *os << c.source; }

class BodyStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(BodyStopTest, Message) {
  const StopCase& c = GetParam();
  // Parsing must succeed for all of these sources, even `#[purgify(skip skip)]`. The arguments
  // stay unread tokens until the generator looks at them.
  Parsed p(c.source);
  EXPECT_EQ(stop_message([&] { generate_fields(p.input, method("purgify")); }), c.message)
      << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Duplicates, BodyStopTest,
    ::testing::Values(
        StopCase{"struct S { #[purgify(skip, skip)] a: u8 }", kDupSkip},
        StopCase{"struct S(#[purgify(skip)] #[purgify(skip)] u8);", kDupSkip},
        StopCase{"struct S(#[purgify(skip)] #[other] #[purgify[skip]] u8);", kDupSkip},
        StopCase{"enum E { #[purgify(skip)] #[purgify(skip)] A }", kDupSkip},
        // A skipped variant must not skip its fields as well.
        StopCase{"enum E { #[purgify(skip)] A(u8, #[purgify(skip)] u8) }", kDupSkip},
        StopCase{"enum E { #[purgify(skip)] A { a: u8, #[purgify(skip)] b: u8 } }", kDupSkip},
        // Variants are examined before any arm is built: the fault in B's
        // attributes wins over the unparsable attribute in A's arm.
        StopCase{"enum E { A(#[purgify(skip skip)] u8), #[purgify(skip, skip)] B }", kDupSkip},
        // Within one list the first fault met is reported.
        StopCase{"struct S(#[purgify(skip)] #[purgify(skip)] #[purgify(skip skip)] u8);",
                 kDupSkip}));

TEST(BodyStop, UnionIsRefusedWithTheDumpOfItsData) {
  Parsed p("union U { #[purgify(skip, skip)] a: u8, b: u16 }");
  const syntax::Node* data = p.input.root->child(syntax::slot::DeriveInput::data);
  std::string dump = syntax::debug_dump(*p.input.tree, data);
  EXPECT_EQ(dump.rfind("Data::Union", 0), 0u) << dump;
  // The union test comes before any skip marker is looked at.
  EXPECT_EQ(stop_message([&] { generate_fields(p.input, method("purgify")); }),
            kUnionOnDropPrefix + dump);
}

// The content of the first `#[purgify(...)]` attribute of the first field.
const syntax::Node* first_field_meta(const Parsed& p) {
  // Works for tuple structs, as the slots it reads belong to unnamed fields. It returns nullptr
  // when no field has an attribute, and the caller asserts on that.
  const syntax::Node* data = p.input.root->child(syntax::slot::DeriveInput::data);
  const syntax::Node* fields = data->child(syntax::slot::DataStruct::fields);
  for (const syntax::Slot& f : fields->list(syntax::slot::FieldsUnnamed::unnamed)) {
    if (!f.is_node()) continue;
    for (const syntax::Slot& a : f.node->list(syntax::slot::Field::attrs)) {
      if (a.is_node()) return a.node->child(syntax::slot::Attribute::meta);
    }
  }
  return nullptr;
}

TEST(BodyStop, UnparsableArgumentsNameTheAttributeAndTheParserMessage) {
  for (const char* source :
       {"struct S(#[purgify(skip skip)] u8);", "struct S(#[purgify(, skip)] u8);",
        "struct S(#[purgify(=)] u8);", "struct S(#[purgify(skip,,)] u8);"}) {
    Parsed p(source);
    const syntax::Node* meta = first_field_meta(p);
    ASSERT_NE(meta, nullptr) << source;
    ASSERT_EQ(meta->kind, syntax::NodeKind::MetaList) << source;
    std::string dump = syntax::debug_dump(*p.input.tree, meta);
    EXPECT_EQ(dump.rfind("Meta::List", 0), 0u) << dump;

    syntax::Tree tree(p.input.stream());
    std::vector<const syntax::Node*> items;
    syntax::Error err;
    ASSERT_FALSE(
        syntax::parse_meta_list(tree, meta->token(syntax::slot::MetaList::delimiter), items, err))
        << source;
    EXPECT_EQ(stop_message([&] { generate_fields(p.input, method("purgify")); }),
              kUnparsablePrefix + dump + " (" + err.message + ")")
        << source;
  }
}

}  // namespace
}  // namespace purgify::expand
