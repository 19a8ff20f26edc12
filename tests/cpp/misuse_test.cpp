// Misuse of `#[purgify(...)]` is refused wherever it stands, by both
// derives, with its exact message: every form of a wrong item on a struct's
// named field, a tuple field, an enum variant's named and tuple field and a
// variant, alone and among correct options.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "derive_fixture.hpp"
#include "entry/entry.hpp"
#include "stop_messages.hpp"
#include "tools/source_map.hpp"

namespace purgify {
namespace {

using testing::Lexed;

constexpr const char kTokens[] = "<tokens>";

enum class At { StructField, EnumField, Variant };

// The placement message of `drop` or `bound` at `at`.
std::string not_on(const std::string& option, At at) {
  const bool drop = option == "drop";
  switch (at) {
    case At::StructField: return drop ? kDropOnStructField : kBoundOnStructField;
    case At::EnumField: return drop ? kDropOnEnumField : kBoundOnEnumField;
    case At::Variant: break;
  }
  return drop ? kDropOnVariant : kBoundOnVariant;
}

// One wrong item and what it gives on a field or variant.
struct Item {
  const char* text;
  const char* option;   // "skip", "drop" or "bound": its placement message; else `message`
  std::string message;  // for `skip` forms and unknown words
};
inline void PrintTo(const Item& i, std::ostream* os) { *os << i.text; }

std::string expected(const Item& item, At at) {
  const std::string option = item.option;
  return option == "drop" || option == "bound" ? not_on(option, at) : item.message;
}

// Where the list stands: a definition with `TYPE` for the type's own
// attributes and `LIST` for the list under test, beside correct markers.
struct Place {
  const char* source;
  At at;
};

const Place kPlaces[] = {
    {"TYPE struct S { #[purgify(skip)] a: u8, LIST b: u16 }", At::StructField},
    {"TYPE struct S(u8, LIST u16, #[purgify(skip)] u32);", At::StructField},
    {"TYPE enum E { A(#[purgify(skip)] u8), V { LIST a: u8 } }", At::EnumField},
    {"TYPE enum E { #[purgify(skip)] A, V(u8, LIST u16) }", At::EnumField},
    {"TYPE enum E { A(#[purgify(skip)] u8), LIST V(u8) }", At::Variant},
};

// The item alone and among correct options. `type` is the type's own
// option: Purgify reads it first, so a second one of the same word stops as
// a duplicate there; PurgifyOnDrop ignores it.
struct Mix {
  const char* type;
  const char* type_word;
  const char* list;  // ITEM stands for the item
};

const Mix kMixes[] = {
    {"", "", "#[purgify(ITEM)]"},
    {"", "", "#[purgify(skip, ITEM)]"},
    {"", "", "#[purgify(ITEM, skip)]"},
    {"", "", "#[doc = \"d\"] #[purgify(skip)] #[purgify[ITEM]]"},
    {"#[purgify(drop)]", "drop", "#[purgify(ITEM)] #[purgify()]"},
    {"#[derive(Clone)] #[purgify(bound = \"\")]", "bound", "#[purgify{ITEM}] #[purgify]"},
};

std::string replace(std::string text, const std::string& what, const std::string& with) {
  std::string::size_type at = text.find(what);
  return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

template <entry::EntryResult (*Derive)(syntax::TokenStream)>
std::string outcome(const std::string& source) {
  Lexed lexed(source);
  entry::EntryResult r = Derive(lexed.tokens);
  return r.kind == entry::EntryResult::Kind::Stop ? r.message : kTokens;
}

class MisuseTest : public ::testing::TestWithParam<Item> {};

TEST_P(MisuseTest, RefusedWhereverItStands) {
  const Item& item = GetParam();
  for (const Place& place : kPlaces) {
    for (const Mix& mix : kMixes) {
      std::string list = replace(mix.list, "ITEM", item.text);
      std::string source = replace(replace(place.source, "TYPE", mix.type), "LIST", list);
      const std::string want = expected(item, place.at);
      const std::string want_purgify =
          *mix.type_word != '\0' && std::string(mix.type_word) == item.option
              ? (std::string(item.option) == "drop" ? kDupDrop : kDupBound)
              : want;
      EXPECT_EQ(outcome<entry::derive_purgify>(source), want_purgify) << source;
      EXPECT_EQ(outcome<entry::derive_purgify_on_drop>(source), want) << source;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    SkipWithArguments, MisuseTest,
    ::testing::Values(Item{"skip = true", "", kSkipArgs}, Item{"skip = 1", "", kSkipArgs},
                      Item{"skip = \"yes\"", "", kSkipArgs}, Item{"skip(always)", "", kSkipArgs},
                      Item{"skip(x, y)", "", kSkipArgs}, Item{"skip()", "", kSkipArgs},
                      Item{"skip[]", "", kSkipArgs}, Item{"skip{}", "", kSkipArgs}));

INSTANTIATE_TEST_SUITE_P(
    TypeOptions, MisuseTest,
    ::testing::Values(Item{"drop", "drop", ""}, Item{"drop = false", "drop", ""},
                      Item{"drop(x)", "drop", ""}, Item{"drop[]", "drop", ""},
                      Item{"bound = \"T: Copy\"", "bound", ""}, Item{"bound", "bound", ""},
                      Item{"bound = 5", "bound", ""}, Item{"bound(\"T: Copy\")", "bound", ""}));

INSTANTIATE_TEST_SUITE_P(UnknownWords, MisuseTest,
                         ::testing::Values(Item{"skp", "", unknown_option({"skp"})},
                                           Item{"Skip", "", unknown_option({"Skip"})},
                                           Item{"SKIP = 1", "", unknown_option({"SKIP"})},
                                           Item{"r#skip", "", unknown_option({"r#skip"})},
                                           Item{"::skip", "", unknown_option({"skip"}, true)},
                                           Item{"a::skip", "", unknown_option({"a", "skip"})},
                                           Item{"skip::a", "", unknown_option({"skip", "a"})},
                                           Item{"Drop", "", unknown_option({"Drop"})},
                                           Item{"bounds = \"T: Copy\"", "",
                                                unknown_option({"bounds"})},
                                           Item{"other(skip)", "", unknown_option({"other"})}));

// The type's own list: Purgify refuses `drop` with arguments after its
// duplicate test; PurgifyOnDrop reads none of it.
TEST(MisuseOnTheType, PurgifyRefusesPurgifyOnDropIgnores) {
  struct Case {
    const char* source;
    std::string purgify;
  };
  const Case cases[] = {
      {"#[purgify(drop = false)] struct S;", kDropArgs},
      {"#[purgify(drop = true)] struct S { a: u8 }", kDropArgs},
      {"#[purgify(drop(x))] enum E { A }", kDropArgs},
      {"#[purgify[drop{}]] struct S(u8);", kDropArgs},
      {"#[purgify(bound = \"\", drop = \"no\")] struct S;", kDropArgs},
      {"#[purgify(drop)] #[purgify(drop = false)] struct S;", kDupDrop},
      {"#[purgify(drop = false)] struct S { #[purgify(skp)] a: u8 }", kDropArgs},
      {"#[purgify(skip = true)] struct S;", kSkipOnType},
      {"#[purgify(skp)] struct S;", unknown_option({"skp"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome<entry::derive_purgify>(c.source), c.purgify) << c.source;
    // Unless a field says otherwise.
    std::string on_drop = std::string(c.source).find("skp)] a") != std::string::npos
                              ? unknown_option({"skp"})
                              : kTokens;
    EXPECT_EQ(outcome<entry::derive_purgify_on_drop>(c.source), on_drop) << c.source;
  }
}

// A stop says what it is and where it stands: the item it is about (the
// second of two), the attribute whose arguments do not parse, a union's
// keyword.
TEST(StopPlace, KindAndPosition) {
  struct Case {
    const char* source;
    StopKind kind;
    const char* at;  // line:column of the stop, the same for both derives
  };
  const Case cases[] = {
      {"struct S {\n  #[purgify(skip, skip)] a: u8 }", StopKind::Duplicate, "2:19"},
      {"enum E { #[purgify(skip)]\n V(#[purgify(skip)] u8) }", StopKind::Duplicate, "2:14"},
      {"struct S(#[purgify(drop = 1)] u8);", StopKind::Misplaced, "1:20"},
      {"enum E {\n  #[purgify(bound)] V }", StopKind::Misplaced, "2:13"},
      {"struct S {\n  #[doc = \"x\"] #[purgify(skip(x))] a: u8 }", StopKind::Malformed, "2:26"},
      {"struct S(#[purgify(a::skip)] u8);", StopKind::Unknown, "1:20"},
      {"struct S {\n  a: u8,\n  #[purgify(skip skip)] b: u8 }", StopKind::Unparsable, "3:3"},
      {"union U {\n a: u8 }", StopKind::Union, "1:1"},
  };
  for (const Case& c : cases) {
    for (bool on_drop : {false, true}) {
      Lexed lexed(c.source);
      entry::EntryResult r = on_drop ? entry::derive_purgify_on_drop(lexed.tokens)
                                     : entry::derive_purgify(lexed.tokens);
      ASSERT_EQ(r.kind, entry::EntryResult::Kind::Stop) << c.source;
      EXPECT_EQ(r.stop_kind, c.kind) << c.source;
      ASSERT_TRUE(lexed.map.knows(r.stop_span)) << c.source;
      syntax::LineColumn at = lexed.map.start_of(r.stop_span);
      EXPECT_EQ(std::to_string(at.line) + ":" + std::to_string(at.column), c.at)
          << c.source << (on_drop ? " (PurgifyOnDrop)" : " (Purgify)");
    }
  }
  // The type's own options, which only Purgify reads.
  for (const auto& [source, kind, at] : {
           std::tuple{"#[purgify(drop, drop)] struct S;", StopKind::Duplicate, 17u},
           std::tuple{"#[purgify(drop = false)] struct S;", StopKind::Malformed, 11u},
           std::tuple{"#[purgify(bound = \"T\")] struct S;", StopKind::BadBounds, 11u},
       }) {
    Lexed lexed(source);
    entry::EntryResult r = entry::derive_purgify(lexed.tokens);
    EXPECT_EQ(r.stop_kind, kind) << source;
    EXPECT_EQ(lexed.map.start_of(r.stop_span).column, at) << source;
  }
}

}  // namespace
}  // namespace purgify
