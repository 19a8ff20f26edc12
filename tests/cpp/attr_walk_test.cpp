// One read of the `#[purgify(...)]` lists. Inputs with several misuses:
// which one each derive reports. Purgify reads every option in source order
// (a field's skip test after all its options) before it builds the body;
// PurgifyOnDrop only builds the body, which looks at every variant's list
// before the fields of any arm, stops at the first fault of a list, and
// dumps only the content of an unparsable attribute. And the body that takes its markers from
// the options walk's record is the one that reads them itself.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "attrs/attr_walk.hpp"
#include "attrs/purgify_attrs.hpp"
#include "derive_fixture.hpp"
#include "entry/entry.hpp"
#include "expand/fields.hpp"
#include "stop_messages.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/dump.hpp"
#include "tools/render.hpp"
#include "tools/test_entries.hpp"

namespace purgify {
namespace {

using testing::Lexed;
using testing::Parsed;

const std::string kUnknownOther = unknown_option({"other"});

// The dump of the content `purgify(WORD WORD)`.
std::string doubled_list(const std::string& word) {
  return "Meta::List { path: Path { leading_colon: None, segments: [PathSegment { ident: "
         "Ident(purgify), arguments: None }] }, delimiter: Paren, tokens: TokenStream [Ident(" +
         word + "), Ident(" + word + ")] }";
}

// `#[purgify(WORD WORD)]` as the option parser reports it: the whole attribute.
std::string unparsable_attribute(const std::string& word) {
  return std::string(kUnparsablePrefix) +
         "Attribute { pound_token: Pound, style: AttrStyle::Outer, bracket_token: Bracket, meta: " +
         doubled_list(word) + " } (expected `,`)";
}

// The same as the skip test reports it: the attribute's content.
std::string unparsable_content(const std::string& word) {
  return kUnparsablePrefix + doubled_list(word) + " (expected `,`)";
}

// Stands for the dump of the input's union data, filled in by the test.
constexpr const char kUnionDump[] = "{union}";

struct Case {
  const char* source;
  std::string purgify;  // the stop message of each derive
  std::string on_drop;
};
// Shows the input text in test names and failure messages.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.source; }

std::string with_union_dump(const std::string& expected, const char* source) {
  std::string::size_type at = expected.find(kUnionDump);
  if (at == std::string::npos) return expected;
  Parsed p(source);
  const syntax::Node* data = p.input.root->child(syntax::slot::DeriveInput::data);
  return expected.substr(0, at) + syntax::debug_dump(*p.input.tree, data) +
         expected.substr(at + sizeof(kUnionDump) - 1);
}

template <entry::EntryResult (*Derive)(syntax::TokenStream)>
std::string stop_of(const char* source) {
  Lexed lexed(source);
  entry::EntryResult r = Derive(lexed.tokens);
  return r.kind == entry::EntryResult::Kind::Stop ? r.message : "<no stop>";
}

class FirstFaultTest : public ::testing::TestWithParam<Case> {};

TEST_P(FirstFaultTest, EachDeriveStopsAtItsFirstFault) {
  const Case& c = GetParam();
  EXPECT_EQ(stop_of<entry::derive_purgify>(c.source), with_union_dump(c.purgify, c.source));
  EXPECT_EQ(stop_of<entry::derive_purgify_on_drop>(c.source), with_union_dump(c.on_drop, c.source));
}

// Faults on the type itself: Purgify reads them first, PurgifyOnDrop never.
INSTANTIATE_TEST_SUITE_P(
    TypeOptions, FirstFaultTest,
    ::testing::Values(
        Case{"#[purgify(other)] struct S { #[purgify(skip, skip)] a: u8 }", kUnknownOther,
             kDupSkip},
        Case{"#[purgify(drop, drop)] enum E { #[purgify(skip, skip)] A }", kDupDrop, kDupSkip},
        Case{"#[purgify(bound = \"T\")] struct S<T> { #[purgify(skip, skip)] a: T }",
             std::string(kBadBoundsPrefix) +
                 "LitStr { token: \"T\" } (unexpected end of input, expected `:`)",
             kDupSkip},
        Case{"#[purgify(bound = 1)] struct S { #[purgify(skip skip)] a: u8 }", kBoundForm,
             unparsable_content("skip")},
        Case{"#[purgify(skip)] enum E { #[purgify(skip)] #[purgify(skip)] A }", kSkipOnType,
             kDupSkip},
        Case{"#[purgify(drop)] struct S { #[purgify(drop)] #[purgify(skip, skip)] a: u8 }",
             kDupDrop, kDropOnStructField},
        Case{"#[purgify(bound = \"\")] enum E { V(#[purgify(bound = 1)] u8) }", kDupBound,
             kBoundOnEnumField}));

// A struct's fields: Purgify reads all options of a field before its skip
// test; PurgifyOnDrop stops at the first fault of the list.
INSTANTIATE_TEST_SUITE_P(
    StructFields, FirstFaultTest,
    ::testing::Values(
        Case{"struct S { #[purgify(drop)] a: u8, #[purgify(skip, skip)] b: u8 }",
             kDropOnStructField, kDropOnStructField},
        Case{"struct S { #[purgify(skip = 1)] #[purgify(drop)] a: u8 }", kDropOnStructField,
             kSkipArgs},
        Case{"struct S(#[purgify(skip(x))] u8, #[purgify(other)] u8);", kSkipArgs, kSkipArgs},
        Case{"struct S { #[purgify(skip, skip, other)] a: u8 }", kUnknownOther, kDupSkip},
        Case{"struct S { #[purgify(skip)] #[purgify(skip)] #[purgify(skip skip)] a: u8 }",
             unparsable_attribute("skip"), kDupSkip},
        Case{"struct S { #[purgify(skip skip)] #[purgify(skip, skip)] a: u8 }",
             unparsable_attribute("skip"), unparsable_content("skip")},
        Case{"struct S(#[purgify(skip)] #[purgify(bound = \"\")] u8, #[purgify(skip, skip)] u8);",
             kBoundOnStructField, kBoundOnStructField},
        Case{"struct S { #[purgify(other)] a: u8, #[purgify[skip]] #[purgify{skip}] b: u8 }",
             kUnknownOther, kUnknownOther},
        Case{"struct S { #[purgify(skip)] #[purgify(skip)] a: u8, #[purgify(drop drop)] b: u8 }",
             kDupSkip, kDupSkip},
        Case{"struct S { #[purgify(skip = 1, skip(x))] #[purgify(skip)] a: u8, "
             "#[purgify(skip skip)] b: u8 }",
             kSkipArgs, kSkipArgs}));

// An enum: Purgify in source order (a variant's own duplicate marker is the
// body's to find, after every option); PurgifyOnDrop first every variant's
// markers (and a skipped variant's fields up to the first skipped one), then
// the fields of each arm.
INSTANTIATE_TEST_SUITE_P(
    EnumVariants, FirstFaultTest,
    ::testing::Values(
        Case{"enum E { A(#[purgify(skip skip)] u8), #[purgify(skip, skip)] B }",
             unparsable_attribute("skip"), kDupSkip},
        Case{"enum E { #[purgify(skip, skip)] A, B(#[purgify(other)] u8) }", kUnknownOther,
             kDupSkip},
        Case{"enum E { #[purgify(skip, skip)] A, B(u8) }", kDupSkip, kDupSkip},
        Case{"enum E { #[purgify(skip)] A(#[purgify(skip)] u8), B(#[purgify(drop)] u8) }",
             kDropOnEnumField, kDupSkip},
        Case{"enum E { #[purgify(skip)] A(#[purgify(skip)] u8), #[purgify(skip skip)] B }",
             unparsable_attribute("skip"), kDupSkip},
        Case{"enum E { #[purgify(skip skip)] A, #[purgify(skip, skip)] B }",
             unparsable_attribute("skip"), unparsable_content("skip")},
        Case{"enum E { A(#[purgify(skip, skip)] u8), #[purgify(skip skip)] B }", kDupSkip,
             unparsable_content("skip")},
        Case{"enum E { A(#[purgify(skip skip)] u8), #[purgify(drop drop)] B }",
             unparsable_attribute("skip"), unparsable_content("drop")},
        Case{"enum E { #[purgify(skip)] A(u8, #[purgify(skip skip)] u8, #[purgify(skip)] u8) }",
             unparsable_attribute("skip"), unparsable_content("skip")},
        Case{"enum E { #[purgify(skip)] A(#[purgify(skip)] u8, #[purgify(skip skip)] u8) }",
             unparsable_attribute("skip"), kDupSkip},
        Case{"enum E { #[purgify(drop)] A, #[purgify(skip, skip)] B }", kDropOnVariant,
             kDropOnVariant},
        Case{"enum E { A(#[purgify(other)] u8), #[purgify(drop)] B }", kUnknownOther,
             kDropOnVariant},
        Case{"enum E { #[purgify(skip = 1)] A, B(#[purgify(drop)] u8) }", kDropOnEnumField,
             kSkipArgs},
        Case{"enum E { #[purgify(skip)] A(#[purgify(skip)] u8, #[purgify(other)] u8) }",
             kUnknownOther, kDupSkip},
        Case{"enum E { #[purgify(skip)] A(#[purgify(other)] u8, #[purgify(skip)] u8) }",
             kUnknownOther, kUnknownOther},
        Case{"enum E { #[purgify(skip skip)] A(#[purgify(skip, skip)] u8) }",
             unparsable_attribute("skip"), unparsable_content("skip")},
        Case{"enum E { A(#[purgify(skip skip)] u8), B(#[purgify(skip, skip)] u8) }",
             unparsable_attribute("skip"), unparsable_content("skip")},
        Case{"enum E { A(#[purgify(skip, skip)] u8), B(#[purgify(skip skip)] u8) }", kDupSkip,
             kDupSkip},
        Case{"enum E { A(#[purgify(skip skip)] u8), #[purgify(skip)] B(#[purgify(skip)] u8) }",
             unparsable_attribute("skip"), kDupSkip},
        Case{
            "enum E { #[purgify(skip, bound = \"T\")] A, #[purgify(skip)] B(#[purgify(skip)] u8) }",
            kBoundOnVariant, kBoundOnVariant},
        Case{"enum E { #[purgify(skip)] A(#[purgify(skip)] u8), B(#[purgify(skip skip)] u8) }",
             unparsable_attribute("skip"), kDupSkip}));

// A union: its own options first for Purgify, nothing of it for PurgifyOnDrop.
INSTANTIATE_TEST_SUITE_P(
    Unions, FirstFaultTest,
    ::testing::Values(Case{"union U { #[purgify(skip, skip)] a: u8 }",
                           std::string(kUnionPurgifyPrefix) + kUnionDump,
                           std::string(kUnionOnDropPrefix) + kUnionDump},
                      Case{"#[purgify(skip)] union U { #[purgify(skip skip)] a: u8 }", kSkipOnType,
                           std::string(kUnionOnDropPrefix) + kUnionDump},
                      Case{"#[purgify(skip skip)] union U { #[purgify(other)] a: u8 }",
                           unparsable_attribute("skip"),
                           std::string(kUnionOnDropPrefix) + kUnionDump}));

// Every third of many fields skipped, so that the record holds enough
// entries to be searched.
std::string many_fields() {
  std::string s = "struct S(";
  for (int i = 0; i < 40; ++i) s += i % 3 == 1 ? "#[purgify(skip)] u8, " : "u8, ";
  return s + ");";
}

TEST(AttrRecord, BothWalksGiveOneBody) {
  const std::string wide = many_fields();
  for (const char* source : {
           "struct S { a: u8 }",
           "struct S(#[purgify(skip)] u8, u16, #[purgify[skip]] u32);",
           "struct S { #[doc = \"a\"] #[purgify()] #[purgify(skip)] a: u8, #[purgify] b: "
           "u8, #[purgify = \"skip\"] c: u8 }",
           "enum E { #[purgify(skip)] A(u8), B(#[purgify(skip)] u8, u8), #[doc = \"c\"] "
           "#[purgify{skip}] C { a: u8 }, D, F { #[purgify(skip)] x: u8, y: u8 } }",
           "enum E { #[purgify(skip)] A, #[purgify(skip)] B(u8) }",
           "enum E {}",
           wide.c_str(),
       }) {
    Parsed p(source);
    syntax::TokenStream method;
    method.ident("purgify");
    const std::string read = syntax::render(expand::generate_fields(p.input, method));

    attrs::AttrRecord record(p.input);
    attrs::PurgifyAttrs::parse(p.input, record);
    syntax::TokenStream recorded;
    expand::append_fields(recorded, p.input, method, record);
    EXPECT_EQ(syntax::render(recorded), read) << source;
  }
}

}  // namespace
}  // namespace purgify
