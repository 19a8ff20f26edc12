// The debug dump: exact renderings of the nodes that stop messages show, and
// of tokens by kind.
#include <gtest/gtest.h>

#include <string>

#include "parse_helpers.hpp"

namespace purgify::syntax {
namespace {

using testing::nodes_in;
using testing::parse_input;

// Takes the attribute pointer out of the list that `nodes_in` gathers. The definition must carry
// at least one attribute: `front()` on an empty vector is undefined, so callers put an attribute
// in their source text.
const Node* first_attr(const Node* root) {
  return nodes_in(root->list(slot::DeriveInput::attrs)).front();
}

// The dump of a plain one-segment path, spliced into the two `Meta::List` expectations in
// `WholeAttribute`. It is a C string, so the text before it there is wrapped in `std::string`; two
// C strings cannot be joined with `+`.
constexpr const char* kPurgifyPath =
    "Path { leading_colon: None, segments: [PathSegment { ident: Ident(purgify), arguments: "
    "None }] }";

// Puts each `args` text inside `#[purgify(...)]`, parses the whole definition, then parses the
// attribute's raw tokens again as a meta list and dumps the path of the one item found.
TEST(DebugDump, MetaPaths) {
  struct Case {
    const char* args;
    const char* dump;
  };
  // The three texts differ in one respect each: `a::skip` gives two segments and no leading colon,
  // `::drop` turns `leading_colon` into `Some(PathSep)`, and `r#Drop` shows that the raw prefix
  // stays part of the identifier.
  static const Case kCases[] = {
      {"a::skip",
       "Path { leading_colon: None, segments: [PathSegment { ident: Ident(a), arguments: None }, "
       "PathSegment { ident: Ident(skip), arguments: None }] }"},
      {"::drop",
       "Path { leading_colon: Some(PathSep), segments: [PathSegment { ident: Ident(drop), "
       "arguments: None }] }"},
      {"r#Drop",
       "Path { leading_colon: None, segments: [PathSegment { ident: Ident(r#Drop), "
       "arguments: None }] }"},
  };
  for (const Case& c : kCases) {
    std::string text = std::string("#[purgify(") + c.args + ")] struct S;";
    auto parsed = parse_input(text);
    ASSERT_TRUE(parsed->ok) << parsed->error_text();
    // The attribute parser leaves the list's contents as tokens. The `tokens` slot therefore holds
    // a token index, read with `token()` rather than `child()`, and `parse_meta_list` starts from
    // that index to build the items.
    const Node* meta = first_attr(parsed->root())->child(slot::Attribute::meta);
    std::vector<const Node*> items;
    Error err;
    ASSERT_TRUE(
        parse_meta_list(*parsed->input.tree, meta->token(slot::MetaList::tokens), items, err));
    // No case contains a comma, so one item is expected. The check has to be fatal because the
    // next line indexes `items[0]`.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(parsed->dump(items[0]->child(slot::MetaPath::path)), c.dump) << text;
  }
}

// `skip skip` has no comma between its words, yet the definition parses: an attribute's arguments
// are kept as plain tokens at this stage. The dump shows this as two `Ident` entries with no
// `Comma` between them.
TEST(DebugDump, WholeAttribute) {
  auto parsed = parse_input("#[purgify(skip skip)] struct S;");
  ASSERT_TRUE(parsed->ok);
  EXPECT_EQ(parsed->dump(first_attr(parsed->root())),
            std::string("Attribute { pound_token: Pound, style: AttrStyle::Outer, bracket_token: "
                        "Bracket, meta: Meta::List { path: ") +
                kPurgifyPath +
                ", delimiter: Paren, tokens: TokenStream [Ident(skip), Ident(skip)] } }");

  // Other delimiters, and a name-value meta.
  auto braces = parse_input("#[purgify{skip, bound}] #[doc = \"x\"] struct S;");
  ASSERT_TRUE(braces->ok);
  // The list keeps source order, so `attrs[0]` is the braced `purgify` attribute and `attrs[1]` is
  // the `doc` one.
  std::vector<const Node*> attrs = nodes_in(braces->root()->list(slot::DeriveInput::attrs));
  EXPECT_EQ(braces->dump(attrs[0]->child(slot::Attribute::meta)),
            std::string("Meta::List { path: ") + kPurgifyPath +
                ", delimiter: Brace, tokens: TokenStream [Ident(skip), Comma, Ident(bound)] }");
  const Node* nv = attrs[1]->child(slot::Attribute::meta);
  ASSERT_TRUE(nv->is(NodeKind::MetaNameValue));
  std::string dump = braces->dump(nv);
  // `rfind(text, 0)` can match only at position 0, so a result of 0 means "starts with". The
  // comparison ends at `value: `, leaving the rendering of the value expression unpinned; the full
  // dump is printed on failure.
  EXPECT_EQ(dump.rfind("Meta::NameValue { path: Path { leading_colon: None, segments: "
                       "[PathSegment { ident: Ident(doc), arguments: None }] }, eq_token: Eq, "
                       "value: ",
                       0),
            0u)
      << dump;
}

// Raw tokens by kind: marks by name with joint marks paired into operators,
// groups nested, literals and lifetimes by their text.
TEST(DebugDump, RawTokens) {
  // The spaces in this text matter. `<<=` is written together and comes out as one `ShlEq`, while
  // `> =` is written apart and stays `Gt, Eq`. A minus sign is never part of a number here: `-1`
  // gives `Minus, Literal(1)`. The attribute name `m` is arbitrary, since its arguments are not
  // interpreted.
  auto parsed = parse_input(
      "#[m(a::b => 'a, \"x\" 1u8 -1, (c, [d]), {}, <<= .. ..= ... -> & && # ! ? ~ $ @ | || ^ "
      "% / * + - < > = ; :)] struct S;");
  ASSERT_TRUE(parsed->ok) << parsed->error_text();
  const Node* meta = first_attr(parsed->root())->child(slot::Attribute::meta);
  std::string dump = parsed->dump(meta);
  // Skips the path and delimiter at the front of the dump, which `WholeAttribute` covers. The
  // fatal check on `npos` is needed because `substr(npos)` would throw.
  std::size_t at = dump.find("tokens: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(dump.substr(at),
            "tokens: TokenStream [Ident(a), PathSep, Ident(b), FatArrow, Lifetime('a), Comma, "
            "Literal(\"x\"), Literal(1u8), Minus, Literal(1), Comma, Group(Paren, [Ident(c), "
            "Comma, Group(Bracket, [Ident(d)])]), Comma, Group(Brace, []), Comma, ShlEq, DotDot, "
            "DotDotEq, DotDotDot, RArrow, And, AndAnd, Pound, Not, Question, Tilde, Dollar, At, "
            "Or, OrOr, Caret, Percent, Slash, Star, Plus, Minus, Lt, Gt, Eq, Semi, Colon] }");
}

// The attribute parser leaves the string as a bare token, so the test builds the `LitStr` node by
// hand. The expected text keeps the `r#"..."#` form, which shows that the dump prints the literal
// as written in the source, not its value.
TEST(DebugDump, StringLiteral) {
  auto parsed = parse_input("#[purgify(bound = r#\"T: \"Clone\"\"#)] struct S;");
  ASSERT_TRUE(parsed->ok);
  // The options reader makes a LitStr node on the literal token.
  TokenIndex lit{0};
  // Keeps the last literal seen, which is the right one because the source contains a single
  // literal.
  for (TokenIndex i{0}; i < parsed->stream().end(); ++i) {
    if (parsed->stream()[i].kind == TokenKind::Literal) lit = i;
  }
  // Index 0 can stand for "not found" because token 0 of this source is the `#` mark, never a
  // literal.
  ASSERT_NE(lit, 0_tok);
  Node* n = parsed->input.tree->make(NodeKind::LitStr, lit);
  n->slots[slot::LitStr::token] = Slot::token(lit);
  // `last` is one past the node's final token, so `lit + 1` makes the node cover exactly the
  // literal.
  n->last = lit + 1;
  EXPECT_EQ(parsed->dump(n), "LitStr { token: r#\"T: \"Clone\"\"# }");
}

// A named union with one attributed public field and one private field of reference-to-array type,
// so one dump covers both visibilities, an empty and a filled attribute list, and nested types.
// The lifetime here is a node with `apostrophe` and `ident`, unlike the raw-token form
// `Lifetime('a)` in `RawTokens`.
TEST(DebugDump, UnionData) {
  auto parsed = parse_input("union U<'a> { #[a] pub x: u8, y: &'a mut [u8; 4] }");
  ASSERT_TRUE(parsed->ok) << parsed->error_text();
  std::string dump = parsed->dump(parsed->root()->child(slot::DeriveInput::data));
  // Up to the array's length, an expression node whose dump belongs to the
  // expression grammar; then the closing of every enclosing node.
  const std::string head =
      "Data::Union { union_token: Union, fields: Fields::Named { brace_token: Brace, named: ["
      "Field { attrs: [Attribute { pound_token: Pound, style: AttrStyle::Outer, bracket_token: "
      "Bracket, meta: Meta::Path { path: Path { leading_colon: None, segments: [PathSegment { "
      "ident: Ident(a), arguments: None }] } } }], vis: Visibility::Public { pub_token: Pub }, "
      "ident: Some(Ident(x)), colon_token: Some(Colon), ty: Type::Path { qself: None, path: Path "
      "{ leading_colon: None, segments: [PathSegment { ident: Ident(u8), arguments: None }] } } "
      "}, Field { attrs: [], vis: Visibility::Inherited, ident: Some(Ident(y)), colon_token: "
      "Some(Colon), ty: Type::Reference { and_token: And, lifetime: Some(Lifetime { apostrophe: "
      "Apostrophe, ident: Ident(a) }), mut_token: Some(Mut), elem: Type::Array { bracket_token: "
      "Bracket, elem: Type::Path { qself: None, path: Path { leading_colon: None, segments: "
      "[PathSegment { ident: Ident(u8), arguments: None }] } }, semi_token: Semi, len: ";
  EXPECT_EQ(dump.substr(0, head.size()), head);
  // The search starts after the fixed head, so the `4` must come from the array length and cannot
  // be matched by earlier text.
  EXPECT_NE(dump.find('4', head.size()), std::string::npos) << dump;
  // The 11 characters close, from the inside out, the array type, the reference type and the
  // field, then the field list with `]`, then `Fields::Named` and `Data::Union`. A change in
  // nesting depth changes this count.
  EXPECT_EQ(dump.substr(dump.size() - 11), " } } }] } }") << dump;
}

// Kinds without slots print bare; keywords in `_token` slots are capitalised;
// multi-mark slots are named as one operator.
TEST(DebugDump, KindsKeywordsOperators) {
  // One definition that packs in a restricted visibility, a `?Sized` bound, a variadic function
  // pointer, a qualified path, a raw pointer and a where clause. The function pointer and the raw
  // pointer each occur once, so looking them up by kind is unambiguous.
  auto parsed = parse_input(
      "pub(in a) struct S<T: ?Sized>(fn(u8, ...) -> <T as Tr>::X, *const u8) where T: Copy;");
  ASSERT_TRUE(parsed->ok) << parsed->error_text();
  const Node* root = parsed->root();
  EXPECT_EQ(parsed->dump(root->child(slot::DeriveInput::vis)),
            "Visibility::Restricted { pub_token: Pub, paren_token: Paren, in_token: Some(In), "
            "path: Path { leading_colon: None, segments: [PathSegment { ident: Ident(a), "
            "arguments: None }] } }");
  const Node* generics = root->child(slot::DeriveInput::generics);
  EXPECT_EQ(parsed->dump(nodes_in(generics->list(slot::Generics::params)).front()),
            "GenericParam::Type { attrs: [], ident: Ident(T), colon_token: Some(Colon), bounds: "
            "[TypeParamBound::Trait { paren_token: None, modifiers: [Question], lifetimes: None, "
            "path: Path { leading_colon: None, segments: [PathSegment { ident: Ident(Sized), "
            "arguments: None }] } }], eq_token: None, default_value: None }");
  // 63 is the length of the expected prefix. It stops right after `WherePredicate::`, so neither
  // the predicate's variant nor its contents are pinned.
  EXPECT_EQ(parsed->dump(generics->child(slot::Generics::where_clause)).substr(0, 63),
            "WhereClause { where_token: Where, predicates: [WherePredicate::");
  const Node* bare = testing::find_node(root, NodeKind::TypeBareFn);
  EXPECT_EQ(parsed->dump(bare->child(slot::TypeBareFn::variadic)),
            "BareVariadic { attrs: [], name: None, colon_token: None, dots: DotDotDot }");
  const Node* ret = bare->child(slot::TypeBareFn::output);
  // For `<T as Tr>::X` the self type `T` sits in `qself`, while the trait and the associated name
  // share one path with the segments `Tr` and `X`. The `::` after `>` is not reported as a leading
  // colon.
  EXPECT_EQ(parsed->dump(ret),
            "ReturnType { rarrow: RArrow, ty: Type::Path { qself: Some(QSelf { lt_token: Lt, ty: "
            "Type::Path { qself: None, path: Path { leading_colon: None, segments: [PathSegment "
            "{ ident: Ident(T), arguments: None }] } }, as_token: Some(As), gt_token: Gt }), "
            "path: Path { leading_colon: None, segments: [PathSegment { ident: Ident(Tr), "
            "arguments: None }, PathSegment { ident: Ident(X), arguments: None }] } } }");
  EXPECT_EQ(parsed->dump(testing::find_node(root, NodeKind::TypePtr)),
            "Type::Ptr { star_token: Star, const_token: Some(Const), mut_token: None, elem: "
            "Type::Path { qself: None, path: Path { leading_colon: None, segments: [PathSegment "
            "{ ident: Ident(u8), arguments: None }] } } }");

  // The smallest enum shows how absent parts print: `Visibility::Inherited` and `Fields::Unit`
  // come without braces, while `Generics` keeps its braces and lists each slot as `None` or `[]`
  // even though the source has no `<`.
  auto unit = parse_input("enum E { A }");
  ASSERT_TRUE(unit->ok);
  EXPECT_EQ(unit->dump(unit->root()->child(slot::DeriveInput::vis)), "Visibility::Inherited");
  EXPECT_EQ(unit->dump(testing::find_node(unit->root(), NodeKind::Variant)),
            "Variant { attrs: [], ident: Ident(A), fields: Fields::Unit, eq_token: None, "
            "discriminant: None }");
  EXPECT_EQ(unit->dump(unit->root()->child(slot::DeriveInput::generics)),
            "Generics { lt_token: None, params: [], gt_token: None, where_clause: None }");
}

TEST(DebugDump, GenericArguments) {
  auto parsed = parse_input("struct S(Box<dyn Fn(u8) -> u8 + 'a>, Vec::<Item = u8>);");
  ASSERT_TRUE(parsed->ok) << parsed->error_text();
  // The search from the root yields the arguments of `Box`, the first in source order. In them `+
  // 'a` belongs to the `dyn` type: the return type ends at `u8`, and the lifetime is the second
  // entry of `bounds`.
  const Node* args = testing::find_node(parsed->root(), NodeKind::AngleBracketedArgs);
  EXPECT_EQ(
      parsed->dump(args),
      "PathArguments::AngleBracketed { colon2_token: None, lt_token: Lt, args: ["
      "Type::TraitObject { dyn_token: Some(Dyn), bounds: [TypeParamBound::Trait { paren_token: "
      "None, modifiers: [], lifetimes: None, path: Path { leading_colon: None, segments: "
      "[PathSegment { ident: Ident(Fn), arguments: Some(PathArguments::Parenthesized { "
      "paren_token: Paren, inputs: [Type::Path { qself: None, path: Path { leading_colon: None, "
      "segments: [PathSegment { ident: Ident(u8), arguments: None }] } }], output: "
      "Some(ReturnType { rarrow: RArrow, ty: Type::Path { qself: None, path: Path { "
      "leading_colon: None, segments: [PathSegment { ident: Ident(u8), arguments: None }] } } "
      "}) }) }] } }, Lifetime { apostrophe: Apostrophe, ident: Ident(a) }] }], gt_token: Gt }");
  std::vector<const Node*> fields =
      nodes_in(testing::find_node(parsed->root(), NodeKind::FieldsUnnamed)
                   ->list(slot::FieldsUnnamed::unnamed));
  // Starting at the second field passes over the arguments of `Box`, which a search from the root
  // would find again. The `::` before `<` appears as `colon2_token`, and `Item = u8` becomes an
  // associated type rather than a type argument.
  const Node* turbofish = testing::find_node(fields[1], NodeKind::AngleBracketedArgs);
  EXPECT_EQ(parsed->dump(turbofish),
            "PathArguments::AngleBracketed { colon2_token: Some(PathSep), lt_token: Lt, args: "
            "[GenericArgument::AssocType { ident: Ident(Item), generics: None, eq_token: Eq, ty: "
            "Type::Path { qself: None, path: Path { leading_colon: None, segments: [PathSegment "
            "{ ident: Ident(u8), arguments: None }] } } }], gt_token: Gt }");
}

}  // namespace
}  // namespace purgify::syntax
