// The derive input: attributes, meta items, visibility, generics, where
// clauses, fields and variants.
//
// The rules of the functions that parse_internal.hpp declares stand there.
#include <vector>

#include "syntax/parse/parse_internal.hpp"

namespace purgify::syntax {

namespace {

bool peek_lone_colon(const Parser& p) { return p.peek_punct(':') && !p.peek_op("::"); }

// MetaPath : `::`? IDENTIFIER_OR_KEYWORD ( `::` IDENTIFIER_OR_KEYWORD )*
// Attribute paths take any identifier, keywords included (`#[r#type]`,
// `#[macro_use]`, `#[purgify(type)]`), and no generic arguments.
Node* parse_meta_path(Parser& p) {
  Node* n = p.start(NodeKind::Path);
  Slot leading;
  if (p.eat_op("::", &leading)) n->slots[slot::Path::leading_colon] = leading;
  SlotList segments;
  for (;;) {
    const Token* t = p.peek();
    if (t == nullptr || t->kind != TokenKind::Ident) p.fail_expected("identifier");
    Node* seg = p.start(NodeKind::PathSegment);
    seg->slots[slot::PathSegment::ident] = p.take();
    segments.push_back(Slot::of(p.finish(seg)));
    if (!p.eat_op("::")) break;
  }
  n->slots[slot::Path::segments] = p.list(segments);
  return p.finish(n);
}

// OuterAttribute : `#` `[` AttrBody `]`
// InnerAttribute : `#` `!` `[` AttrBody `]`
// AttrBody : MetaItem | an invisible group holding a MetaItem (`#[$m]`)
// The caller has seen the `#` (and the `!` when `inner`). `#[unsafe(..)]`
// is a MetaList whose path is `unsafe`.
Node* parse_attribute(Parser& p, bool inner) {
  Node* n = p.start(NodeKind::Attribute);
  n->slots[slot::Attribute::pound_token] = p.take();
  Node* style = p.start(inner ? NodeKind::AttrStyleInner : NodeKind::AttrStyleOuter);
  if (inner) style->slots[slot::AttrStyleInner::bang_token] = p.take();
  n->slots[slot::Attribute::style] = Slot::of(p.finish(style));
  Slot bracket = p.expect_group(Delimiter::Bracket);
  n->slots[slot::Attribute::bracket_token] = bracket;
  // A meta fragment (`#[$m]`) or a path fragment (`#[$p(skip)]`) arrives in
  // an invisible group, which the meta's reads look through.
  Parser in = p.inside(bracket.tok);
  n->slots[slot::Attribute::meta] = Slot::of(parse_meta(in, true));
  in.expect_end();
  return p.finish(n);
}

// LifetimeBounds : ( Lifetime `+` )* Lifetime?
// `'a + 'b`, possibly empty, with a trailing `+` accepted.
SlotList parse_lifetime_bounds(Parser& p) {
  SlotList bounds;
  while (p.peek_lifetime()) {
    bounds.push_back(Slot::of(parse_lifetime(p)));
    if (!p.eat_punct('+')) break;
  }
  return bounds;
}

// OptionalBounds : TypeParamBounds?   (OpenBounds with a `follow` set)
// Bounds after a parameter's or predicate's `:`; none at all is allowed.
SlotList parse_optional_bounds(Parser& p, unsigned follow = 0) {
  if (p.at_end() || p.peek_punct(',') || p.peek_punct('>') || p.peek_punct('=') ||
      p.peek_punct(';') || p.peek_group(Delimiter::Brace) || peek_lone_colon(p)) {
    return {};
  }
  return follow != 0 ? parse_open_bounds(p, follow) : parse_bounds(p);
}

// GenericParam : OuterAttribute* ( LifetimeParam | ConstParam | TypeParam )
// LifetimeParam : Lifetime `:`? LifetimeBounds
// ConstParam : `const` IDENTIFIER `:` OpenType ( `=` ConstArg )?
// TypeParam : IDENTIFIER ( `:` OptionalBounds )? ( `=` OpenType )?
// The open positions end at `,` or `>` (and a const parameter's type or
// the bounds also at `=`).
// A lifetime parameter's bounds are read whether or not the `:` is written.
Node* parse_generic_param(Parser& p) {
  const TokenIndex first = p.pos();
  SlotList attrs = parse_outer_attrs(p);
  if (p.peek_lifetime()) {
    Node* n = p.start(NodeKind::LifetimeParam, first);
    n->slots[slot::LifetimeParam::attrs] = p.list(attrs);
    n->slots[slot::LifetimeParam::lifetime] = Slot::of(parse_lifetime(p));
    Slot colon;
    if (p.eat_punct(':', &colon)) n->slots[slot::LifetimeParam::colon_token] = colon;
    n->slots[slot::LifetimeParam::bounds] = p.list(parse_lifetime_bounds(p));
    return p.finish(n);
  }
  if (p.peek_keyword("const")) {
    Node* n = p.start(NodeKind::ConstParam, first);
    n->slots[slot::ConstParam::attrs] = p.list(attrs);
    n->slots[slot::ConstParam::const_token] = p.take();
    n->slots[slot::ConstParam::ident] = p.expect_ident();
    n->slots[slot::ConstParam::colon_token] = p.expect_punct(':');
    n->slots[slot::ConstParam::ty] =
        Slot::of(parse_open_type(p, kFollowEq | kFollowComma | kFollowGt));
    Slot eq;
    if (p.eat_punct('=', &eq)) {
      n->slots[slot::ConstParam::eq_token] = eq;
      n->slots[slot::ConstParam::default_value] = Slot::of(parse_const_arg(p));
    }
    return p.finish(n);
  }
  if (p.peek_ident()) {
    Node* n = p.start(NodeKind::TypeParam, first);
    n->slots[slot::TypeParam::attrs] = p.list(attrs);
    n->slots[slot::TypeParam::ident] = p.take();
    Slot colon;
    if (p.eat_punct(':', &colon)) {
      n->slots[slot::TypeParam::colon_token] = colon;
      n->slots[slot::TypeParam::bounds] =
          p.list(parse_optional_bounds(p, kFollowComma | kFollowGt | kFollowEq));
    } else {
      n->slots[slot::TypeParam::bounds] = p.list({});
    }
    Slot eq;
    if (p.eat_punct('=', &eq)) {
      n->slots[slot::TypeParam::eq_token] = eq;
      n->slots[slot::TypeParam::default_value] =
          Slot::of(parse_open_type(p, kFollowComma | kFollowGt));
    }
    return p.finish(n);
  }
  p.fail_expected("one of: lifetime, identifier, `const`");
}

// StructField : OuterAttribute* Visibility `unsafe`? IDENTIFIER `:` OpenType ( `=` OpenExpr )?
// TupleField : OuterAttribute* Visibility OpenType ( `=` OpenExpr )?
// The type ends at `,` or `=`.
// Fields inside braces (`named`) or parentheses. A named field may be
// `unsafe`; any field may have a default value, which no expansion copies
// (they copy names and types), so it is an open-ended position.
Node* parse_field(Parser& p, bool named) {
  Node* n = p.start(NodeKind::Field);
  n->slots[slot::Field::attrs] = p.list(parse_outer_attrs(p));
  n->slots[slot::Field::vis] = Slot::of(parse_visibility(p));
  if (named) {
    Slot unsafe_token;
    if (p.peek_ident(1) && p.eat_keyword("unsafe", &unsafe_token)) {
      n->slots[slot::Field::unsafe_token] = unsafe_token;
    }
    n->slots[slot::Field::ident] = p.expect_ident();
    n->slots[slot::Field::colon_token] = p.expect_punct(':');
  }
  n->slots[slot::Field::ty] = Slot::of(parse_open_type(p, kFollowComma | kFollowEq));
  Slot eq;
  if (p.eat_punct('=', &eq)) {
    n->slots[slot::Field::eq_token] = eq;
    n->slots[slot::Field::default_value] = Slot::of(parse_open_expr(p, OpenEnd::Comma));
  }
  return p.finish(n);
}

// StructFields : `{` ( StructField ( `,` StructField )* `,`? )? `}`
// TupleFields : `(` ( TupleField ( `,` TupleField )* `,`? )? `)`
// The caller has seen the group.
Node* parse_fields(Parser& p, bool named) {
  Node* n = p.start(named ? NodeKind::FieldsNamed : NodeKind::FieldsUnnamed);
  Slot group = p.take();
  Parser in = p.inside(group.tok);
  SlotList fields;
  while (!in.at_end()) {
    fields.push_back(Slot::of(parse_field(in, named)));
    if (in.at_end()) break;
    in.expect_punct(',');
  }
  if (named) {
    n->slots[slot::FieldsNamed::brace_token] = group;
    n->slots[slot::FieldsNamed::named] = p.list(fields);
  } else {
    n->slots[slot::FieldsUnnamed::paren_token] = group;
    n->slots[slot::FieldsUnnamed::unnamed] = p.list(fields);
  }
  return p.finish(n);
}

// UnitFields : (no tokens: `struct S;`, a variant `V`)
Node* parse_unit_fields(Parser& p) { return p.finish(p.start(NodeKind::FieldsUnit)); }

// EnumVariant : OuterAttribute* Visibility IDENTIFIER ( StructFields | TupleFields )?
//     ( `=` OpenExpr )?
// The visibility, which the compiler's parser takes and a later check refuses,
// is read and not kept.
Node* parse_variant(Parser& p) {
  Node* n = p.start(NodeKind::Variant);
  n->slots[slot::Variant::attrs] = p.list(parse_outer_attrs(p));
  parse_visibility(p);
  n->slots[slot::Variant::ident] = p.expect_ident();
  Node* fields;
  if (p.peek_group(Delimiter::Brace)) {
    fields = parse_fields(p, true);
  } else if (p.peek_group(Delimiter::Parenthesis)) {
    fields = parse_fields(p, false);
  } else {
    fields = parse_unit_fields(p);
  }
  n->slots[slot::Variant::fields] = Slot::of(fields);
  Slot eq;
  if (p.eat_punct('=', &eq)) {
    n->slots[slot::Variant::eq_token] = eq;
    n->slots[slot::Variant::discriminant] = Slot::of(parse_open_expr(p, OpenEnd::Comma));
  }
  return p.finish(n);
}

// EqPredicate : ForLifetimes? Type ( `=` | `==` ) OpenType
// `T::Item = u8` or `A == B`, after the left type; `typed` holds what was
// parsed so far as a type predicate.
Node* parse_eq_predicate(Parser& p, const Node* typed) {
  Node* n = p.start(NodeKind::PredicateEq, typed->first);
  n->slots[slot::PredicateEq::attrs] = typed->slots[slot::PredicateType::attrs];
  n->slots[slot::PredicateEq::lifetimes] = typed->slots[slot::PredicateType::lifetimes];
  n->slots[slot::PredicateEq::lhs_ty] = typed->slots[slot::PredicateType::bounded_ty];
  n->slots[slot::PredicateEq::eq_token] = p.peek_op("==") ? p.take_op("==") : p.take();
  n->slots[slot::PredicateEq::rhs_ty] =
      Slot::of(parse_open_type(p, kFollowComma | kFollowBrace | kFollowSemi));
  return p.finish(n);
}

// OptionalWhere : WhereClause?   (nullptr when there is none)
Node* parse_optional_where(Parser& p) {
  return p.peek_keyword("where") ? parse_where_clause(p) : nullptr;
}

}  // namespace

SlotList parse_params_until_gt(Parser& p) {
  SlotList params;
  while (!p.peek_punct('>')) {
    params.push_back(Slot::of(parse_generic_param(p)));
    if (p.peek_punct('>')) break;
    p.expect_punct(',');
  }
  return params;
}

SlotList parse_outer_attrs(Parser& p) {
  SlotList attrs;
  while (p.peek_punct('#')) {
    if (p.peek_punct('!', 1)) {
      p.fail_range("an inner attribute is not permitted in this context", p.pos(), p.ahead(3));
    }
    attrs.push_back(Slot::of(parse_attribute(p, false)));
  }
  return attrs;
}

SlotList parse_inner_attrs(Parser& p) {
  SlotList attrs;
  while (p.peek_punct('#') && p.peek_punct('!', 1) && p.peek_group(Delimiter::Bracket, 2)) {
    attrs.push_back(Slot::of(parse_attribute(p, true)));
  }
  return attrs;
}

Node* parse_meta(Parser& p, bool open_value) {
  const TokenIndex first = p.pos();
  Node* path = parse_meta_path(p);
  if (p.peek_group(Delimiter::Parenthesis) || p.peek_group(Delimiter::Bracket) ||
      p.peek_group(Delimiter::Brace)) {
    Node* n = p.start(NodeKind::MetaList, first);
    n->slots[slot::MetaList::path] = Slot::of(path);
    Slot group = p.take();
    n->slots[slot::MetaList::delimiter] = group;
    n->slots[slot::MetaList::tokens] = group;
    return p.finish(n);
  }
  if (p.peek_punct('=')) {
    Node* n = p.start(NodeKind::MetaNameValue, first);
    n->slots[slot::MetaNameValue::path] = Slot::of(path);
    n->slots[slot::MetaNameValue::eq_token] = p.take();
    n->slots[slot::MetaNameValue::value] =
        Slot::of(open_value ? parse_open_expr(p, OpenEnd::Group) : parse_expr(p));
    return p.finish(n);
  }
  Node* n = p.start(NodeKind::MetaPath, first);
  n->slots[slot::MetaPath::path] = Slot::of(path);
  return p.finish(n);
}

Node* parse_visibility(Parser& p) {
  // `$vis` arrives in an invisible group, empty for the inherited one.
  if (p.peek_group(Delimiter::None)) {
    TokenIndex g = p.ahead();
    Parser in = p.inside(g);
    if (in.at_end()) {
      Node* n = p.start(NodeKind::VisInherited);
      p.bump_group();
      return p.finish(n);
    }
    if (in.peek_keyword("pub")) {
      p.bump_group();
      Node* n = parse_visibility(in);
      in.expect_end();
      return n;
    }
  }
  if (!p.peek_keyword("pub")) return p.finish(p.start(NodeKind::VisInherited));
  const TokenIndex first = p.pos();
  Slot pub = p.take();
  if (p.peek_group(Delimiter::Parenthesis)) {
    TokenIndex g = p.ahead();
    Parser in = p.inside(g);
    bool one = in.ahead(1) == in.end();
    // `pub(crate)`, `pub(self)`, `pub(super)`: a path keyword other than `Self`.
    bool short_form = one && in.peek_path_keyword() && !in.peek_keyword("Self");
    // Anything else in the parentheses is a tuple field's type: `pub (A, B)`.
    if (short_form || in.peek_keyword("in")) {
      p.bump();
      Node* n = p.start(NodeKind::VisRestricted, first);
      n->slots[slot::VisRestricted::pub_token] = pub;
      n->slots[slot::VisRestricted::paren_token] = Slot::token(g);
      Slot in_token;
      if (in.eat_keyword("in", &in_token)) n->slots[slot::VisRestricted::in_token] = in_token;
      n->slots[slot::VisRestricted::path] = Slot::of(parse_path(in, PathStyle::Mod));
      in.expect_end();
      return p.finish(n);
    }
  }
  Node* n = p.start(NodeKind::VisPublic, first);
  n->slots[slot::VisPublic::pub_token] = pub;
  return p.finish(n);
}

Node* parse_generics(Parser& p) {
  Node* n = p.start(NodeKind::Generics);
  Slot lt;
  if (!p.eat_punct('<', &lt)) {
    n->slots[slot::Generics::params] = p.list({});
    return p.finish(n);
  }
  n->slots[slot::Generics::lt_token] = lt;
  n->slots[slot::Generics::params] = p.list(parse_params_until_gt(p));
  n->slots[slot::Generics::gt_token] = p.expect_punct('>');
  return p.finish(n);
}

Node* parse_where_clause(Parser& p) {
  Node* n = p.start(NodeKind::WhereClause);
  n->slots[slot::WhereClause::where_token] = p.expect_keyword("where");
  SlotList predicates;
  for (;;) {
    if (p.at_end() || p.peek_group(Delimiter::Brace) || p.peek_punct(',') || p.peek_punct(';') ||
        peek_lone_colon(p) || p.peek_punct('=')) {
      break;
    }
    predicates.push_back(Slot::of(parse_where_predicate(p, true)));
    if (!p.eat_punct(',')) break;
  }
  n->slots[slot::WhereClause::predicates] = p.list(predicates);
  return p.finish(n);
}

// A predicate with the attributes and doc comments before it; they change
// nothing for the derives and are copied with the predicate's range.
Node* parse_where_predicate(Parser& p, bool in_where_clause) {
  const TokenIndex first = p.pos();
  SlotList attrs;
  if (in_where_clause) attrs = parse_outer_attrs(p);
  if (p.peek_lifetime() && p.peek_punct(':', 2)) {
    Node* n = p.start(NodeKind::PredicateLifetime, first);
    n->slots[slot::PredicateLifetime::attrs] = p.list(attrs);
    n->slots[slot::PredicateLifetime::lifetime] = Slot::of(parse_lifetime(p));
    n->slots[slot::PredicateLifetime::colon_token] = p.take();
    n->slots[slot::PredicateLifetime::bounds] = p.list(parse_lifetime_bounds(p));
    return p.finish(n);
  }
  Node* n = p.start(NodeKind::PredicateType, first);
  n->slots[slot::PredicateType::attrs] = p.list(attrs);
  if (p.peek_keyword("for")) {
    n->slots[slot::PredicateType::lifetimes] = Slot::of(parse_bound_lifetimes(p));
  }
  // In a where clause the bounded type and the bounds are open positions; a
  // bound string keeps to the grammar.
  n->slots[slot::PredicateType::bounded_ty] =
      Slot::of(in_where_clause ? parse_open_type(p, kFollowColon | kFollowEq) : parse_type(p));
  if (in_where_clause && p.peek_punct('=')) return parse_eq_predicate(p, n);
  n->slots[slot::PredicateType::colon_token] = p.expect_punct(':');
  n->slots[slot::PredicateType::bounds] = p.list(
      parse_optional_bounds(p, in_where_clause ? kFollowComma | kFollowBrace | kFollowSemi : 0));
  return p.finish(n);
}

Node* parse_bound_lifetimes(Parser& p) {
  Node* n = p.start(NodeKind::BoundLifetimes);
  n->slots[slot::BoundLifetimes::for_token] = p.expect_keyword("for");
  n->slots[slot::BoundLifetimes::lt_token] = p.expect_punct('<');
  n->slots[slot::BoundLifetimes::lifetimes] = p.list(parse_params_until_gt(p));
  n->slots[slot::BoundLifetimes::gt_token] = p.expect_punct('>');
  return p.finish(n);
}

Node* parse_derive_input_item(Parser& p) {
  Node* n = p.start(NodeKind::DeriveInput);
  n->slots[slot::DeriveInput::attrs] = p.list(parse_outer_attrs(p));
  n->slots[slot::DeriveInput::vis] = Slot::of(parse_visibility(p));

  Node* data;
  Node* generics;
  if (p.peek_keyword("struct")) {
    data = p.start(NodeKind::DataStruct);
    data->slots[slot::DataStruct::struct_token] = p.take();
    n->slots[slot::DeriveInput::ident] = p.expect_ident();
    generics = parse_generics(p);
    Node* where = parse_optional_where(p);
    Node* fields;
    if (where == nullptr && p.peek_group(Delimiter::Parenthesis)) {
      fields = parse_fields(p, false);
      where = parse_optional_where(p);
      if (!p.peek_punct(';')) {
        p.fail_expected(where == nullptr ? "one of: `where`, `;`" : "`;`");
      }
      data->slots[slot::DataStruct::semi_token] = p.take();
    } else if (p.peek_group(Delimiter::Brace)) {
      fields = parse_fields(p, true);
    } else if (p.peek_punct(';')) {
      fields = parse_unit_fields(p);
      data->slots[slot::DataStruct::semi_token] = p.take();
    } else {
      p.fail_expected(where == nullptr ? "one of: `where`, parentheses, curly braces, `;`"
                                       : "one of: curly braces, `;`");
    }
    data->slots[slot::DataStruct::fields] = Slot::of(fields);
    generics->slots[slot::Generics::where_clause] = Slot::of(where);
  } else if (p.peek_keyword("enum")) {
    data = p.start(NodeKind::DataEnum);
    data->slots[slot::DataEnum::enum_token] = p.take();
    n->slots[slot::DeriveInput::ident] = p.expect_ident();
    generics = parse_generics(p);
    generics->slots[slot::Generics::where_clause] = Slot::of(parse_optional_where(p));
    Slot brace = p.expect_group(Delimiter::Brace);
    data->slots[slot::DataEnum::brace_token] = brace;
    Parser in = p.inside(brace.tok);
    SlotList variants;
    while (!in.at_end()) {
      variants.push_back(Slot::of(parse_variant(in)));
      if (in.at_end()) break;
      in.expect_punct(',');
    }
    data->slots[slot::DataEnum::variants] = p.list(variants);
  } else if (p.peek_keyword("union") && p.peek_ident(1)) {
    data = p.start(NodeKind::DataUnion);
    data->slots[slot::DataUnion::union_token] = p.take();
    n->slots[slot::DeriveInput::ident] = p.take();
    generics = parse_generics(p);
    generics->slots[slot::Generics::where_clause] = Slot::of(parse_optional_where(p));
    if (!p.peek_group(Delimiter::Brace)) p.fail_expected("curly braces");
    data->slots[slot::DataUnion::fields] = Slot::of(parse_fields(p, true));
  } else {
    p.fail_expected("one of: `struct`, `enum`, `union`");
  }
  n->slots[slot::DeriveInput::generics] = Slot::of(generics);
  n->slots[slot::DeriveInput::data] = Slot::of(p.finish(data));
  return p.finish(n);
}

}  // namespace purgify::syntax
