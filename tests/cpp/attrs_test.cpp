// The `#[purgify(...)]` options: what each form sets, every stop message,
// which of several faults is reported first, the bound string's parse, and
// the skip test of one attribute list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attrs/bounds.hpp"
#include "attrs/purgify_attrs.hpp"
#include "attrs/skip_marker.hpp"
#include "base/stop.hpp"
#include "derive_fixture.hpp"
#include "stop_messages.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/dump.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"
#include "tools/test_entries.hpp"

namespace purgify::attrs {
namespace {

using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
using syntax::TokenStream;
namespace slot = syntax::slot;

using testing::Parsed;

// The options, or the stop message.
struct Outcome {
  // Holds a value exactly when no stop was thrown; `message` is filled in only in the other case.
  std::optional<PurgifyAttrs> attrs;
  std::string message;
};

// A stop leaves parse_options before the assignment happens, so `attrs` stays empty and the
// message is all that remains. An exception of any other type is not caught here and ends the test
// as a failure.
Outcome run(const Parsed& p) {
  Outcome out;
  try {
    out.attrs = parse_options(p.input);
  } catch (const purgify::Stop& s) {
    out.message = s.message;
  }
  return out;
}

// Takes source text all the way to the stop message. The two bracketed answers keep the other
// endings apart: source that does not parse as a derive input, and options that were accepted.
// Either one then shows up in a failed comparison instead of looking like an empty message.
std::string stop_message(std::string_view src) {
  Parsed p(src);
  if (p.input.root == nullptr) return "<no parse>";
  Outcome o = run(p);
  return o.attrs.has_value() ? "<no stop>" : o.message;
}

// `drop`, then `bound=` with the predicates rendered and `|` between them
// (`!` marks a kept trailing comma), then the inferred parameters.
std::string summary(const PurgifyAttrs& a) {
  // For `#[purgify(drop, bound = "T: Copy")] struct S;` the parts add up to `drop`, then ` bound=T
  // : Copy`, then ` []`. The brackets are written even when no parameter was inferred, so a row
  // always states that part of the result.
  std::string out = a.drop_flag ? "drop" : "-";
  // A bound that was given but holds no predicate differs from no bound at all: a string of blanks
  // gives `- bound= []`, a missing option gives `- []`.
  if (a.user_bounds.has_value()) {
    const Bounds& b = *a.user_bounds;
    out += " bound=";
    for (std::size_t i = 0; i < b.predicates.size(); ++i) {
      if (i != 0) out += "|";
      // A predicate is a range of indices into the one token stream in `b.tokens`, so it can only
      // be rendered together with that stream. The commas between predicates lie outside the
      // ranges.
      out += syntax::render(b.tokens, b.predicates[i].begin, b.predicates[i].end);
    }
    if (b.trailing_comma) out += "!";
  }
  out += " [";
  for (std::size_t i = 0; i < a.inferred_params.size(); ++i) {
    if (i != 0) out += ", ";
    out += a.inferred_params[i].text;
  }
  return out + "]";
}

// Like stop_message, but for sources expected to be accepted. An unexpected stop is returned with
// its text, so the failure output says why the source was refused.
std::string options(std::string_view src) {
  Parsed p(src);
  if (p.input.root == nullptr) return "<no parse>";
  Outcome o = run(p);
  return o.attrs.has_value() ? summary(*o.attrs) : "stop: " + o.message;
}

// The expected text may be a plain pointer because the helpers return std::string, which makes
// EXPECT_EQ compare characters and not addresses.
struct Case {
  const char* source;
  const char* expected;
};

// The rows also fix what counts towards the inferred parameters. A field with its own `skip`
// contributes nothing, so `#[purgify(skip)] a: T` gives `[]`. A `skip` on a variant does not hold
// back its fields: `#[purgify(skip)] V(T)` still gives `[T]`.
TEST(PurgifyAttrs, AcceptedForms) {
  const Case cases[] = {
      {"struct S<T> { a: T }", "- [T]"},
      {"#[purgify()] struct S;", "- []"},
      {"#[purgify(drop,)] struct S;", "drop []"},
      {"#[purgify(drop)] struct S;", "drop []"},
      {"#[purgify[drop]] struct S;", "drop []"},
      {"#[purgify{drop}] struct S;", "drop []"},
      // Not list-form `purgify` attributes: passed over wherever they stand.
      {"#[purgify] #[purgify = \"x\"] struct S;", "- []"},
      {"struct S { #[purgify] #[purgify = \"x\"] a: u8 }", "- []"},
      {"enum E { #[purgify] #[purgify = \"x\"] V }", "- []"},
      {"#[derive(Debug)] #[doc = \"x\"] #[other::purgify(other)] #[purgify::x(y)] struct S;",
       "- []"},
      {"#[r#purgify(other)] struct S;", "- []"},
      // Bounds.
      {"#[purgify(bound = \"\")] struct S<T> { a: T }", "- bound= [T]"},
      {"#[purgify(bound = \"   \")] struct S;", "- bound= []"},
      {"#[purgify(bound = \"\"x)] struct S;", "- bound= []"},
      {"#[purgify(bound = \"T: Clone\")] struct S<T>(T);", "- bound=T : Clone [T]"},
      {"#[purgify(bound = \"T: Clone, U: Default,\")] struct S;",
       "- bound=T : Clone|U : Default! []"},
      {"#[purgify(bound = r\"T: Clone\")] struct S;", "- bound=T : Clone []"},
      {"#[purgify(bound = r#\"T: Into<String>\"#)] struct S;", "- bound=T : Into < String > []"},
      {"#[purgify(bound = \"'a: 'b + 'c, for< 'x > T: Fn(& 'x u8)\")] struct S;",
       "- bound='a : 'b + 'c|for < 'x > T : Fn ( & 'x u8 ) []"},
      {"#[purgify(bound = \"T: \\x43lone\")] struct S;", "- bound=T : Clone []"},
      {"#[purgify(drop, bound = \"T: Copy\")] struct S;", "drop bound=T : Copy []"},
      {"#[purgify(bound = \"T: Copy\")] #[purgify(drop)] struct S;", "drop bound=T : Copy []"},
      // `skip` is fine on fields and variants and changes nothing here.
      {"struct S<T> { #[purgify(skip)] a: T }", "- []"},
      {"enum E<T> { #[purgify(skip)] V(T), #[purgify(skip)] W { #[purgify(skip)] a: u8 } }",
       "- [T]"},
  };
  for (const Case& c : cases) EXPECT_EQ(options(c.source), c.expected) << c.source;
}

// Each row compares the whole message, so a source with several faults also pins which test runs
// first. The duplicate test remembers what the type's own attributes set: `drop` on a field alone
// is a placement fault, but after `drop` on the type the same field is reported as a duplicate.
// Likewise `drop` followed by `drop = 1` is a duplicate before its argument is looked at.
TEST(PurgifyAttrs, StopMessages) {
  const Case cases[] = {
      // drop
      {"#[purgify(drop, drop)] struct S;", kDupDrop},
      {"#[purgify(drop)] #[purgify(drop = 1)] struct S;", kDupDrop},
      {"#[purgify(drop)] struct S { #[purgify(drop)] a: u8 }", kDupDrop},
      {"#[purgify(drop)] enum E { #[purgify(drop)] V }", kDupDrop},
      {"struct S { #[purgify(drop)] a: u8 }", kDropOnStructField},
      {"struct S(#[purgify(drop(x))] u8);", kDropOnStructField},
      {"enum E { V(#[purgify(drop)] u8) }", kDropOnEnumField},
      {"enum E { #[purgify(drop)] V }", kDropOnVariant},
      // drop takes no arguments: after the duplicate and placement tests
      {"#[purgify(drop = \"no\")] struct S;", kDropArgs},
      {"#[purgify(drop(x))] struct S;", kDropArgs},
      {"#[purgify(drop[])] enum E {}", kDropArgs},
      {"#[purgify(drop = false)] struct S;", kDropArgs},
      {"#[purgify(bound = \"\", drop = true)] union U { a: u8 }", kDropArgs},
      // bound: duplicates whatever the form, then placement, then form
      {"#[purgify(bound = \"\", bound = \"T: Copy\")] struct S;", kDupBound},
      {"#[purgify(bound = \"\")] #[purgify(bound)] struct S;", kDupBound},
      {"#[purgify(bound = \"T: Copy\")] struct S { #[purgify(bound = 5)] a: u8 }", kDupBound},
      {"struct S { #[purgify(bound = \"T: Copy\")] a: u8 }", kBoundOnStructField},
      {"struct S { #[purgify(bound)] a: u8 }", kBoundOnStructField},
      {"enum E { V { #[purgify(bound = 5)] a: u8 } }", kBoundOnEnumField},
      {"enum E { #[purgify(bound(x))] V }", kBoundOnVariant},
      {"#[purgify(bound)] struct S;", kBoundForm},
      {"#[purgify(bound(\"T: Clone\"))] struct S;", kBoundForm},
      {"#[purgify(bound = b\"T: Clone\")] struct S;", kBoundForm},
      {"#[purgify(bound = c\"T: Clone\")] struct S;", kBoundForm},
      {"#[purgify(bound = br\"T: Clone\")] struct S;", kBoundForm},
      {"#[purgify(bound = 'T')] struct S;", kBoundForm},
      {"#[purgify(bound = 5)] struct S;", kBoundForm},
      {"#[purgify(bound = true)] struct S;", kBoundForm},
      {"#[purgify(bound = (\"T: Clone\"))] struct S;", kBoundForm},
      {"#[purgify(bound = m!(\"T: Clone\"))] struct S;", kBoundForm},
      {"#[purgify(bound = T)] struct S;", kBoundForm},
      // skip
      {"#[purgify(skip)] struct S;", kSkipOnType},
      {"#[purgify(skip = true)] enum E {}", kSkipOnType},
      {"#[purgify(skip)] union U { a: u8 }", kSkipOnType},
      // the marker's own form is the skip test's, after every option of its list
      {"struct S<T>(#[purgify(skip = 1)] T);", kSkipArgs},
      {"struct S<T> { #[purgify(skip(x))] a: T }", kSkipArgs},
      {"struct S { #[purgify(skip(x))] #[purgify(bound)] a: u8 }", kBoundOnStructField},
      {"enum E { V(#[purgify(skip = 1)] u8), #[purgify(drop)] W }", kSkipArgs},
      // first fault wins: items in order, attributes in order, then fields
      {"#[purgify(drop, skip)] #[purgify(drop)] struct S;", kSkipOnType},
      {"#[purgify(bound = 5, drop, drop)] struct S;", kBoundForm},
      {"#[purgify(drop)] struct S { #[purgify(bound)] a: u8, #[purgify(drop)] b: u8 }",
       kBoundOnStructField},
      {"enum E { #[purgify(drop)] V(#[purgify(bound)] u8) }", kDropOnVariant},
      {"enum E { V(#[purgify(drop)] u8), #[purgify(bound)] W }", kDropOnEnumField},
      // every attribute of a field passes the option test before the skip
      // test; the skip test of one field comes before the next field
      {"struct S { #[purgify(skip, skip)] #[purgify(drop)] a: u8 }", kDropOnStructField},
      {"struct S { #[purgify(skip, skip)] a: u8, #[purgify(drop)] b: u8 }", kDupSkip},
      {"struct S { #[purgify(skip)] #[purgify(skip)] a: u8 }", kDupSkip},
  };
  for (const Case& c : cases) EXPECT_EQ(stop_message(c.source), c.expected) << c.source;
}

// The other tests compare messages with kBoundForm itself and would not notice a change to that
// constant. This one checks its own text: the length, and the spot where `value.` and `E.g.` meet
// without a space. Tidying up that spot makes both checks fail.
TEST(PurgifyAttrs, BoundFormMessageIsExact) {
  EXPECT_EQ(std::string_view(kBoundForm).size(), 126u);
  EXPECT_NE(std::string_view(kBoundForm).find("value.E.g."), std::string_view::npos);
}

// The meta items of the attribute `attr`, parsed again for the expected dump.
std::vector<const Node*> items_of(Parsed& p, const Node* attr) {
  // The attribute must be in list form, since the delimiter slot read below is that of a MetaList.
  // The parsed items are made in the tree of `p`, which is therefore the tree to pass when dumping
  // them. EXPECT_TRUE is used because the ASSERT macros return without a value and do not compile
  // in a function that returns one; callers have to check the size themselves.
  std::vector<const Node*> items;
  syntax::Error err;
  const Node* meta = attr->child(slot::Attribute::meta);
  EXPECT_TRUE(
      syntax::parse_meta_list(*p.input.tree, meta->token(slot::MetaList::delimiter), items, err));
  return items;
}

// Looks only at attributes on the type, not on its fields or variants, and takes the first one
// whatever its path. The callers use the result without a null test, so their sources must begin
// with the `purgify` attribute they are about.
const Node* first_type_attr(const Parsed& p) {
  for (const Slot& a : p.input.root->list(slot::DeriveInput::attrs)) {
    if (a.is_node()) return a.node;
  }
  return nullptr;
}

// Each kind of item keeps its path in a slot of its own, so the kind has to be known before the
// path can be read: `other` is a MetaPath, `other(drop)` a MetaList and `bounds = "T: Copy"` a
// MetaNameValue. The default branch takes anything else to be the last of these.
const Node* meta_path(const Node* item) {
  switch (item->kind) {
    case NodeKind::MetaPath: return item->child(slot::MetaPath::path);
    case NodeKind::MetaList: return item->child(slot::MetaList::path);
    default: return item->child(slot::MetaNameValue::path);
  }
}

// An option name has to match exactly: another case, a leading `::`, a longer path or the raw form
// `r#drop` makes it unknown. The expected text is built from the path alone, so for `other(drop)`
// the arguments must not appear in the message.
TEST(PurgifyAttrs, UnknownOptionDumpsThePath) {
  const char* sources[] = {
      "#[purgify(other)] struct S;",       "#[purgify(Drop)] struct S;",
      "#[purgify(::drop)] struct S;",      "#[purgify(a::skip)] struct S;",
      "#[purgify(r#drop)] struct S;",      "#[purgify(bounds = \"T: Copy\")] struct S;",
      "#[purgify(other(drop))] struct S;",
  };
  for (const char* src : sources) {
    Parsed p(src);
    ASSERT_NE(p.input.root, nullptr) << src;
    Outcome o = run(p);
    ASSERT_FALSE(o.attrs.has_value()) << src;
    std::vector<const Node*> items = items_of(p, first_type_attr(p));
    ASSERT_EQ(items.size(), 1u) << src;
    EXPECT_EQ(o.message, kUnknownPrefix + syntax::debug_dump(*p.input.tree, meta_path(items[0])))
        << src;
  }
}

// Calls parse_attr on an object that the test owns, because the partly filled options are lost
// when parse_options throws. `drop` stands before the fault and must have been stored by then.
// Only the first attribute is handed over, so the bound in the second one stays unset.
TEST(PurgifyAttrs, ItemsAreHandledOneByOne) {
  Parsed p("#[purgify(drop, other)] #[purgify(bound = \"\")] struct S;");
  ASSERT_NE(p.input.root, nullptr);
  PurgifyAttrs a;
  try {
    parse_attr(a, p.input, first_type_attr(p), nullptr, nullptr);
    FAIL() << "no stop";
  } catch (const purgify::Stop& s) {
    // Searching backwards from position 0 can match only at position 0, so this is a test for a
    // prefix. The same idiom is used in the tests below.
    EXPECT_EQ(s.message.rfind(kUnknownPrefix, 0), 0u) << s.message;
  }
  EXPECT_TRUE(a.drop_flag);
  EXPECT_FALSE(a.user_bounds.has_value());

  // `other` first: the flag is never set.
  Parsed q("#[purgify(other, drop)] struct S;");
  ASSERT_NE(q.input.root, nullptr);
  PurgifyAttrs b;
  EXPECT_THROW(parse_attr(b, q.input, first_type_attr(q), nullptr, nullptr), purgify::Stop);
  EXPECT_FALSE(b.drop_flag);
}

// The text in parentheses must be the list parser's own error, so the test provokes that error
// itself and builds the expected message from it. stop_message parses the source afresh, so
// nothing that the failed attempt left in this tree can affect the result.
TEST(PurgifyAttrs, UnparsableListDumpsTheWholeAttribute) {
  const char* sources[] = {
      "#[purgify(skip skip)] struct S;",
      "#[purgify(drop,,)] struct S;",
      "#[purgify(, drop)] struct S;",
      "#[purgify(bound = )] struct S;",
  };
  for (const char* src : sources) {
    Parsed p(src);
    ASSERT_NE(p.input.root, nullptr) << src;
    const Node* attr = first_type_attr(p);
    const Node* meta = attr->child(slot::Attribute::meta);
    std::vector<const Node*> items;
    syntax::Error err;
    // The list has to fail here, otherwise `err` would hold no message to compare with.
    ASSERT_FALSE(
        syntax::parse_meta_list(*p.input.tree, meta->token(slot::MetaList::delimiter), items, err))
        << src;
    EXPECT_EQ(stop_message(src), kUnparsablePrefix + syntax::debug_dump(*p.input.tree, attr) +
                                     " (" + err.message + ")")
        << src;
  }
}

TEST(PurgifyAttrs, UnparsableListOnAFieldIsReportedByTheOptionParser) {
  // Options come before the skip test, so the message dumps the whole
  // attribute (with its `#`), not only its content.
  Parsed p("struct S { #[purgify(skip skip)] a: u8 }");
  ASSERT_NE(p.input.root, nullptr);
  std::string m = run(p).message;
  EXPECT_EQ(m.rfind(kUnparsablePrefix, 0), 0u) << m;
  // Walks from the struct's data to its first field and on to that field's first attribute. The
  // entries are taken without an is_node test, which holds for this source because both lists
  // start with a node.
  const Node* data = p.input.root->child(slot::DeriveInput::data);
  const Node* fields = data->child(slot::DataStruct::fields);
  const Node* field = fields->list(slot::FieldsNamed::named).begin()->node;
  const Node* attr = field->list(slot::Field::attrs).begin()->node;
  // The dump of the whole attribute contains the dump of its content, so finding only the content
  // would not tell the two reports apart. The search is therefore for the longer text.
  EXPECT_NE(m.find(syntax::debug_dump(*p.input.tree, attr)), std::string::npos) << m;
}

// The dump of the LitStr node over the bound's literal token.
std::string lit_dump(Parsed& p) {
  std::vector<const Node*> items = items_of(p, first_type_attr(p));
  const Node* value = items.at(0)->child(slot::MetaNameValue::value);
  // The message shows the literal as a LitStr node, so one is made by hand over the single token
  // at which the value starts. The end index lies one past the token: a value that starts at token
  // 6 covers 6 up to 7. This requires the first item to be a name-value pair whose value begins
  // with the literal.
  Node* lit = p.input.tree->make(NodeKind::LitStr, value->first);
  lit->last = value->first + 1;
  lit->slots[slot::LitStr::token] = Slot::token(value->first);
  return syntax::debug_dump(*p.input.tree, lit);
}

// Each literal is pasted into the attribute as it stands, with its quotes, raw prefix and suffix.
// All of them are string literals, so they pass the test of the option's form and fail only when
// the content or the suffix is examined.
TEST(PurgifyAttrs, BadBoundStrings) {
  struct BadBound {
    const char* literal;
    const char* error;  // nullptr: whatever the parser or lexer says
  };
  const BadBound cases[] = {
      {"\"T\"", nullptr},
      {"\"T: Clone,,\"", nullptr},
      {"\",T: Clone\"", nullptr},
      {"\",\"", nullptr},
      {"\"T: Clone U: Copy\"", nullptr},
      {"\"T: (\"", nullptr},
      {"\"T: \\\"x\"", nullptr},
      // Where clauses take these; a bound string keeps to plain predicates.
      {"\"T::Item = u8\"", "expected `:`"},
      {"\"#[a] T: Clone\"", nullptr},
      // A fault in the content is reported before the suffix.
      {"\"T\"x", nullptr},
      {"\"T: Clone\"x", "unexpected suffix `x` on string literal"},
      {"r\"T: Clone\"_suf", "unexpected suffix `_suf` on string literal"},
  };
  for (const BadBound& c : cases) {
    std::string src = std::string("#[purgify(bound = ") + c.literal + ")] struct S;";
    Parsed p(src);
    ASSERT_NE(p.input.root, nullptr) << src;
    std::string m = run(p).message;
    std::string prefix = kBadBoundsPrefix + lit_dump(p) + " (";
    // Both assertions must hold before the error is cut out, as the length below is unsigned and
    // assumes that the prefix and the closing parenthesis are there.
    ASSERT_EQ(m.rfind(prefix, 0), 0u) << m;
    ASSERT_EQ(m.back(), ')') << m;
    // Removes the prefix in front and one parenthesis at the end. With a prefix of 100 characters
    // and the error "expected `:`" of 12, the message has 113, and 113 - 100 - 1 gives the 12
    // back.
    std::string error = m.substr(prefix.size(), m.size() - prefix.size() - 1);
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error) << src;
    } else {
      EXPECT_FALSE(error.empty()) << src;
      // For a literal with two faults, such as `"T"x`, this is the check that the content was
      // reported and the suffix was not.
      EXPECT_EQ(error.find("suffix"), std::string::npos) << src;
    }
    // The dump shows the literal as written, quotes included.
    EXPECT_NE(m.find(c.literal), std::string::npos) << m;
  }
}

// Places the refusal of unions in the order of checks. The accepted `drop` on the type does not
// prevent it, and the unknown option on field `a` is not what gets reported, so the refusal comes
// before the fields' options. A fault in the type's own options comes earlier still.
TEST(PurgifyAttrs, Unions) {
  Parsed p("#[purgify(drop)] #[derive(Copy)] union U { #[purgify(other)] a: u8, b: u16 }");
  ASSERT_NE(p.input.root, nullptr);
  const Node* data = p.input.root->child(slot::DeriveInput::data);
  ASSERT_TRUE(data->is(NodeKind::DataUnion));
  EXPECT_EQ(run(p).message, kUnionPurgifyPrefix + syntax::debug_dump(*p.input.tree, data));
  // The union's own options come first.
  EXPECT_EQ(stop_message("#[purgify(drop, drop)] union U { a: u8 }"), kDupDrop);
}

TEST(PurgifyAttrs, BoundLiteralFromAMacroFragmentIsNoStringLiteral) {
  // `#[purgify(bound = ⟦"T: Copy"⟧)] struct S;`, the literal inside the
  // invisible group that a macro's `$lit` makes: an expression in a group,
  // not a string literal, so the option has the wrong form.
  TokenStream ts;
  // The stream is assembled by hand because a group without visible delimiters cannot be written
  // in source text. Each open_group returns the index that the matching close_group needs, and the
  // groups are closed from the innermost outwards.
  ts.punct('#');
  syntax::TokenIndex attr = ts.open_group(syntax::Delimiter::Bracket);
  ts.ident("purgify");
  syntax::TokenIndex list = ts.open_group(syntax::Delimiter::Parenthesis);
  ts.ident("bound");
  ts.punct('=');
  syntax::TokenIndex group = ts.open_group(syntax::Delimiter::None);
  ts.literal("\"T: Copy\"", 5_span);
  ts.close_group(group);
  ts.close_group(list);
  ts.close_group(attr);
  ts.ident("struct");
  ts.ident("S");
  ts.punct(';');
  // Starts out empty and is filled by parse_derive_input, which is given the finished stream by
  // move; `ts` is not used again after that.
  Parsed p;
  syntax::Error err;
  ASSERT_TRUE(syntax::parse_derive_input(std::move(ts), p.input, err));
  Outcome o = run(p);
  EXPECT_FALSE(o.attrs.has_value());
  EXPECT_EQ(o.message, kBoundForm);
}

TEST(Bounds, EveryTokenCarriesTheLiteralSpan) {
  const std::string_view src =
      "#[purgify(bound = \"for<'x> T: Fn(&'x [u8; 2]) -> U + Tr<{ 1 }>, 'a: 'b,\")]\n"
      "struct S;";
  Parsed p(src);
  ASSERT_NE(p.input.root, nullptr);
  Outcome o = run(p);
  ASSERT_TRUE(o.attrs.has_value()) << o.message;
  ASSERT_TRUE(o.attrs->user_bounds.has_value());
  const Bounds& b = *o.attrs->user_bounds;
  ASSERT_EQ(b.predicates.size(), 2u);
  EXPECT_TRUE(b.trailing_comma);
  // Every identifier, mark, literal and opening delimiter shows the
  // literal's position.
  std::string rendered = syntax::render(b.tokens, &p.map());
  // The loop checks each mark and also counts them. The count must equal the number of tokens, as
  // a token rendered without a position would otherwise go unnoticed. A group is one token with
  // one mark, written after its opening delimiter.
  std::size_t marks = 0;
  for (std::size_t at = rendered.find('@'); at != std::string::npos;
       at = rendered.find('@', at + 1)) {
    EXPECT_EQ(rendered.compare(at, 5, "@1:19"), 0) << rendered;
    ++marks;
  }
  EXPECT_EQ(marks, b.tokens.toks.size()) << rendered;
  EXPECT_NE(rendered.find("[@1:19 u8@1:19 ;@1:19 2@1:19 ]"), std::string::npos) << rendered;
  // Closing delimiters and whole spans too.
  for (const syntax::Token& t : b.tokens.toks) {
    // The rendered text has no mark after a closing delimiter, so a wrong span there would pass
    // the checks above. For groups the opening and closing spans are therefore compared directly
    // with the span of the token.
    if (t.kind == syntax::TokenKind::Group) {
      EXPECT_EQ(t.open, t.span);
      EXPECT_EQ(t.close, t.span);
    }
    EXPECT_EQ(p.map().start_of(t.span).column, 19u);
  }
}

// Calls parse_bounds without an attribute around it, passing the literal's source text, quotes
// included, and an arbitrary span. `rendered` has two uses: the joined predicates if `ok` is true,
// the exact error message if not.
TEST(Bounds, ParseDirectly) {
  struct Row {
    const char* literal;
    bool ok;
    const char* rendered;  // predicates joined by `|`, or the message
  };
  // Escapes are decoded before the text is split into tokens. In the second row the literal
  // contains `\n` and `\t` as escapes, which turn into white space, so the parse succeeds with no
  // predicate at all.
  const Row rows[] = {
      {"\"T: Copy\"", true, "T : Copy"},
      {"\" \\n\\t \"", true, ""},
      {"\"T: Copy,\"", true, "T : Copy"},
      {"\"T: Copy, U: 'static + ?Sized\"", true, "T : Copy|U : 'static + ? Sized"},
      {"\"T: Copy\"s", false, "unexpected suffix `s` on string literal"},
      {"\"\"s", false, "unexpected suffix `s` on string literal"},
      // Text that does not lex.
      {"\"T: Fn(\"", false, "this file contains an unclosed delimiter"},
      {"\"T: ]\"", false, "unexpected closing delimiter: `]`"},
  };
  for (const Row& r : rows) {
    Bounds b;
    syntax::Error err;
    bool ok = parse_bounds(r.literal, 7_span, b, err);
    // Has to be fatal, because the rest of the loop body chooses by `ok` which meaning of
    // `rendered` applies.
    ASSERT_EQ(ok, r.ok) << r.literal << ": " << err.message;
    if (!ok) {
      EXPECT_EQ(err.message, r.rendered);
      continue;
    }
    // Unlike summary, this leaves out the trailing comma, so `T: Copy` and `T: Copy,` are expected
    // to give the same text.
    std::string out;
    for (std::size_t i = 0; i < b.predicates.size(); ++i) {
      if (i != 0) out += "|";
      out += syntax::render(b.tokens, b.predicates[i].begin, b.predicates[i].end);
    }
    EXPECT_EQ(out, r.rendered);
    // Tokens from the decoded string have no position of their own in the source, so each must
    // carry the span passed in. For a string of blanks there are no tokens and the loop checks
    // nothing.
    for (const syntax::Token& t : b.tokens.toks) EXPECT_EQ(t.span, 7_span);
  }
}

// The skip test of one list of attributes: skipped, not skipped, or the
// duplicate's stop, the same on every call.
TEST(AttrSkip, SameAnswerEveryTime) {
  Parsed p("struct S(#[purgify(skip)] u8, #[purgify(skip, skip)] u8, u8);");
  const Node* data = p.input.root->child(slot::DeriveInput::data);
  const Node* fields = data->child(slot::DataStruct::fields);
  std::vector<const Node*> list;
  // Entries of the list that are not nodes are left out, so that the indices 0, 1 and 2 below mean
  // the three fields in source order. The size check confirms it.
  for (const Slot& s : fields->list(slot::FieldsUnnamed::unnamed)) {
    if (s.is_node()) list.push_back(s.node);
  }
  ASSERT_EQ(list.size(), 3u);
  // The second round repeats the same calls on the same parsed input. It would answer differently
  // if a call, including the one that ends in a stop, left a change behind.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(attr_skip(p.input, list[0]->list(slot::Field::attrs), Place::StructField));
    // The qualified name matters: this helper takes a callable and returns the message of the stop
    // it throws, while the stop_message defined above takes source text.
    EXPECT_EQ(testing::stop_message([&] {
                attr_skip(p.input, list[1]->list(slot::Field::attrs), Place::StructField);
              }),
              kDupSkip);
    EXPECT_FALSE(attr_skip(p.input, list[2]->list(slot::Field::attrs), Place::StructField));
  }
}

}  // namespace
}  // namespace purgify::attrs
