// Patterns.
//
// The rules of the functions declared in parse_internal.hpp and
// parse_exprs_internal.hpp stand there.
#include "base/cold_code.hpp"
#include "syntax/parse/parse_exprs_internal.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::syntax {

namespace exprs {

namespace {

bool at_range_op(const Parser& p) { return p.peek_op(".."); }

// LiteralExpression : LITERAL | `true` | `false`   (the caller has seen it)
Node* expr_lit(Parser& p) {
  Node* n = p.start(NodeKind::ExprLit);
  n->slots[slot::ExprLit::lit] = p.take();
  return p.finish(n);
}

// SignedLiteral : `-`? LiteralExpression
// A literal, optionally negated, as an expression.
Node* signed_lit(Parser& p) {
  if (!p.peek_punct('-')) return expr_lit(p);
  Node* n = p.start(NodeKind::ExprUnary);
  n->slots[slot::ExprUnary::op] = p.take();
  if (!p.peek_literal()) p.fail_expected("literal");
  n->slots[slot::ExprUnary::expr] = Slot::of(expr_lit(p));
  return p.finish(n);
}

bool at_path_start(const Parser& p) {
  return p.peek_ident() || p.peek_punct('<') || p.peek_op("::");
}

// A range end: literal, `-` literal, path or const block.
bool can_begin_range_end(const Parser& p) {
  return p.peek_literal() || (p.peek_punct('-') && p.peek_literal(1)) || at_path_start(p) ||
         (p.peek_keyword("const") && p.peek_group(Delimiter::Brace, 1));
}

// PathExpression : QualifiedPath(Expr)
Node* expr_path(Parser& p) {
  Node* n = p.start(NodeKind::ExprPath);
  Slot qself;
  n->slots[slot::ExprPath::path] = Slot::of(parse_qpath(p, PathStyle::Expr, qself));
  n->slots[slot::ExprPath::qself] = qself;
  return p.finish(n);
}

// RangePatternBound : `const` Block | PathExpression | SignedLiteral
Node* range_end(Parser& p) {
  if (p.peek_keyword("const")) {
    Node* n = p.start(NodeKind::ExprConst);
    n->slots[slot::ExprConst::const_token] = p.take();
    n->slots[slot::ExprConst::block] = Slot::of(parse_block(p));
    return p.finish(n);
  }
  if (at_path_start(p)) return expr_path(p);
  return signed_lit(p);
}

// RangePattern : RangePatternBound? RangeTail   (`..` alone is a RestPattern)
// RangeTail : `..` RangePatternBound? | ( `..=` | `...` ) RangePatternBound
// The caller has parsed the start.
// `start..`, `start..=end`, `start...end`, `..=end` (start may be null).
Node* range(Parser& p, Node* start, TokenIndex first) {
  Node* n = p.start(NodeKind::PatRange, first);
  n->slots[slot::PatRange::start] = Slot::of(start);
  const bool closed = p.peek_op("..=") || p.peek_op("...");
  n->slots[slot::PatRange::limits] = p.take_op(closed ? "..=" : "..");
  // `-` without a literal is left to `signed_lit`, which names what is missing.
  if (closed && !can_begin_range_end(p) && !p.peek_punct('-')) {
    p.fail("inclusive range with no end");
  }
  if (closed || can_begin_range_end(p)) {
    n->slots[slot::PatRange::end] = Slot::of(range_end(p));
  }
  return p.finish(n);
}

// BoundPattern : RangePatternBound RangeTail?   (the bound parsed as `start`)
// A range, or the pattern that `start` (an expression) makes alone.
Node* maybe_range(Parser& p, Node* start, NodeKind alone) {
  if (at_range_op(p)) return range(p, start, start->first);
  Node* n = p.start(alone, start->first);
  if (alone == NodeKind::PatLit) {
    n->slots[slot::PatLit::expr] = Slot::of(start);
  } else {
    n->slots[slot::PatConst::const_token] = start->slots[slot::ExprConst::const_token];
    n->slots[slot::PatConst::block] = start->slots[slot::ExprConst::block];
  }
  return p.finish(n);
}

// PatternInList : Pattern ( `if` Expression )?
// An element of a parenthesised, tuple, slice or tuple struct pattern, or a
// struct pattern's field, which may carry a guard: `(x if x > 0)`.
Node* pat_in_list(Parser& p) {
  Node* pat = parse_pat_top(p);
  if (!p.peek_keyword("if")) return pat;
  Node* n = p.start(NodeKind::PatGuard, pat->first);
  n->slots[slot::PatGuard::attrs] = p.list({});
  n->slots[slot::PatGuard::pat] = Slot::of(pat);
  n->slots[slot::PatGuard::if_token] = p.take();
  n->slots[slot::PatGuard::guard] = Slot::of(parse_expr(p));
  return p.finish(n);
}

// PatternList : ( PatternInList `,` )* PatternInList?
// Top-level patterns separated by commas; a trailing comma is allowed.
SlotList pattern_list(Parser& p) {
  SlotList items;
  while (!p.at_end()) {
    items.push_back(Slot::of(pat_in_list(p)));
    if (p.at_end()) break;
    p.expect_punct(',');
  }
  return items;
}

// GroupedPattern : `(` PatternInList `)`
// TuplePattern : `(` `)` | `(` PatternInList `,` PatternList `)` | `(` RestPattern `)`
Node* paren_or_tuple_pattern(Parser& p) {
  TokenIndex group = p.bump();
  Parser in = p.inside(group);
  SlotList elems;
  if (!in.at_end()) {
    Node* first = pat_in_list(in);
    if (in.at_end() && !first->is(NodeKind::PatRest)) {
      Node* n = p.start(NodeKind::PatParen, group);
      n->slots[slot::PatParen::paren_token] = Slot::token(group);
      n->slots[slot::PatParen::pat] = Slot::of(first);
      return p.finish(n);
    }
    elems.push_back(Slot::of(first));
    if (!in.at_end()) in.expect_punct(',');
    for (const Slot& s : pattern_list(in)) elems.push_back(s);
  }
  Node* n = p.start(NodeKind::PatTuple, group);
  n->slots[slot::PatTuple::paren_token] = Slot::token(group);
  n->slots[slot::PatTuple::elems] = p.list(elems);
  return p.finish(n);
}

// IdentifierPattern : ( `mut`? `ref` )? `mut`? IDENTIFIER ( `@` PatternNoTopAlt )?
Node* ident_pat(Parser& p) {
  Node* n = p.start(NodeKind::PatIdent);
  Slot s;
  if (p.peek_keyword("mut") && p.peek_keyword("ref", 1)) {
    n->slots[slot::PatIdent::outer_mut_token] = p.take();
  }
  if (p.eat_keyword("ref", &s)) n->slots[slot::PatIdent::ref_token] = s;
  if (p.eat_keyword("mut", &s)) n->slots[slot::PatIdent::mut_token] = s;
  n->slots[slot::PatIdent::ident] = p.expect_ident();
  if (p.eat_punct('@', &s)) {
    n->slots[slot::PatIdent::at_token] = s;
    n->slots[slot::PatIdent::subpat] = Slot::of(parse_pat_no_top_alt(p));
  }
  return p.finish(n);
}

// StructPatternBody :
//     `{` ( StructPatternField `,` )* ( StructPatternField | StructPatternEtCetera )? `}`
// StructPatternField : OuterAttribute* ( ( IDENTIFIER | LITERAL ) `:` PatternInList
//     | `box`? IdentifierPattern )
// StructPatternEtCetera : OuterAttribute* `..`
// The shorthand takes a whole IdentifierPattern, `@` and subpattern included.
// The fields of `S { ... }` after the path.
Node* struct_pat(Parser& p, Node* n) {
  TokenIndex group = p.bump();
  n->slots[slot::PatStruct::brace_token] = Slot::token(group);
  Parser in = p.inside(group);
  SlotList fields;
  while (!in.at_end()) {
    Attrs attrs = parse_outer_attrs(in);
    if (in.peek_op("..") && !in.peek_op("..=")) {
      Node* rest = in.start(NodeKind::PatRest);
      rest->slots[slot::PatRest::dot2_token] = in.take_op("..");
      in.finish(rest);
      set_attrs(in, rest, attrs);
      n->slots[slot::PatStruct::rest] = Slot::of(rest);
      in.expect_end();
      break;
    }
    Node* f = in.start(NodeKind::FieldPat);
    const bool named = (in.peek_ident() || in.peek_literal()) && in.peek_punct(':', 1) &&
                       !in.ts()[in.at(1)].joint();
    if (named) {
      f->slots[slot::FieldPat::member] = in.take();
      f->slots[slot::FieldPat::colon_token] = in.take();
      f->slots[slot::FieldPat::pat] = Slot::of(pat_in_list(in));
    } else {
      // Shorthand: `a`, `ref mut a`, `box a`.
      Node* box = nullptr;
      if (in.peek_keyword("box")) {
        box = in.start(NodeKind::PatBox);
        box->slots[slot::PatBox::box_token] = in.take();
      }
      Node* id = ident_pat(in);
      f->slots[slot::FieldPat::member] = id->slots[slot::PatIdent::ident];
      if (box != nullptr) {
        box->slots[slot::PatBox::pat] = Slot::of(id);
        id = in.finish(box);
      }
      f->slots[slot::FieldPat::pat] = Slot::of(id);
    }
    in.finish(f);
    set_attrs(in, f, attrs);
    fields.push_back(Slot::of(f));
    if (!in.at_end()) in.expect_punct(',');
  }
  n->slots[slot::PatStruct::fields] = p.list(fields);
  return p.finish(n);
}

// PathBasedPattern : Path(Expr) `!` DelimTokenTree
//     | QualifiedPath(Expr) ( `(` PatternList `)` | StructPatternBody | RangeTail )?
// A path pattern and what may follow its path: macro, tuple struct, struct,
// range.
Node* path_pat(Parser& p) {
  const TokenIndex first = p.pos();
  Slot qself;
  Node* path = parse_qpath(p, PathStyle::Expr, qself);
  if (qself.empty() && p.peek_punct('!') && !p.peek_op("!=")) {
    Node* n = p.start(NodeKind::PatMacro, first);
    n->slots[slot::PatMacro::mac] = Slot::of(parse_macro_rest(p, path, first));
    return p.finish(n);
  }
  if (p.peek_group(Delimiter::Parenthesis)) {
    Node* n = p.start(NodeKind::PatTupleStruct, first);
    n->slots[slot::PatTupleStruct::qself] = qself;
    n->slots[slot::PatTupleStruct::path] = Slot::of(path);
    TokenIndex group = p.bump();
    n->slots[slot::PatTupleStruct::paren_token] = Slot::token(group);
    Parser in = p.inside(group);
    n->slots[slot::PatTupleStruct::elems] = p.list(pattern_list(in));
    return p.finish(n);
  }
  if (p.peek_group(Delimiter::Brace)) {
    Node* n = p.start(NodeKind::PatStruct, first);
    n->slots[slot::PatStruct::qself] = qself;
    n->slots[slot::PatStruct::path] = Slot::of(path);
    return struct_pat(p, n);
  }
  if (at_range_op(p)) {
    Node* start = p.start(NodeKind::ExprPath, first);
    start->slots[slot::ExprPath::qself] = qself;
    start->slots[slot::ExprPath::path] = Slot::of(path);
    return range(p, p.finish(start), first);
  }
  Node* n = p.start(NodeKind::PatPath, first);
  n->slots[slot::PatPath::qself] = qself;
  n->slots[slot::PatPath::path] = Slot::of(path);
  return p.finish(n);
}

// True when the identifier at the cursor is a binding, not the start of a
// longer path or a range.
bool plain_binding(const Parser& p) {
  // `self` binds; the other path keywords start a path.
  if (p.peek_path_keyword() && !p.peek_keyword("self")) return false;
  const TokenIndex next = p.at(1);
  if (next >= p.end()) return true;
  const Token& t = p.ts()[next];
  if (t.kind == TokenKind::Group) return t.delimiter() == Delimiter::Bracket;
  if (t.is_punct(':')) return !t.joint();
  if (t.is_punct('!')) return t.joint();  // `m!(...)` is a macro; `!=` is not

  if (t.is_punct('.')) return !t.joint();
  return true;
}

// KeywordPattern : `_` | BoundPattern (`true`, `false`, `const` Block)
//                | IdentifierPattern | `box` PatternNoTopAlt | PathBasedPattern
Node* keyword_pat(Parser& p) {
  if (p.peek_keyword("_")) {
    Node* n = p.start(NodeKind::PatWild);
    n->slots[slot::PatWild::underscore_token] = p.take();
    return p.finish(n);
  }
  if (p.peek_keyword("true") || p.peek_keyword("false")) {
    return maybe_range(p, expr_lit(p), NodeKind::PatLit);
  }
  if (p.peek_keyword("ref") || p.peek_keyword("mut")) return ident_pat(p);
  if (p.peek_keyword("box")) {
    Node* n = p.start(NodeKind::PatBox);
    n->slots[slot::PatBox::box_token] = p.take();
    n->slots[slot::PatBox::pat] = Slot::of(parse_pat_no_top_alt(p));
    return p.finish(n);
  }
  if (p.peek_keyword("const") && p.peek_group(Delimiter::Brace, 1)) {
    return maybe_range(p, range_end(p), NodeKind::PatConst);
  }
  if (!p.peek_ident()) p.fail_expected("pattern");
  if (plain_binding(p)) return ident_pat(p);
  return path_pat(p);
}

// ReferencePattern : ( `&` | `&&` ) ( `pin` ( `mut` | `const` ) | `mut` )? PatternNoTopAlt
Node* reference(Parser& p) {
  // `&&p` is a reference to a reference, one `&` each.
  Node* outer = nullptr;
  if (p.peek_op("&&")) {
    outer = p.start(NodeKind::PatReference);
    outer->slots[slot::PatReference::and_token] = p.take();
  }
  Node* n = p.start(NodeKind::PatReference);
  n->slots[slot::PatReference::and_token] = p.take();
  if (peek_pinned(p)) {
    n->slots[slot::PatReference::pin_token] = p.take();
    if (p.peek_keyword("const")) n->slots[slot::PatReference::const_token] = p.take();
  }
  Slot s;
  if (p.eat_keyword("mut", &s)) n->slots[slot::PatReference::mut_token] = s;
  n->slots[slot::PatReference::pat] = Slot::of(parse_pat_no_top_alt(p));
  p.finish(n);
  if (outer == nullptr) return n;
  outer->slots[slot::PatReference::pat] = Slot::of(n);
  return p.finish(outer);
}

}  // namespace

Node* parse_pat_no_top_alt(Parser& p) {
  NestingGuard guard(p);
  if (p.peek_group(Delimiter::None)) {
    TokenIndex group = p.bump_group();
    Parser in = p.inside(group);
    Node* n = p.start(NodeKind::PatGroup, group);
    n->slots[slot::PatGroup::group_token] = Slot::token(group);
    n->slots[slot::PatGroup::pat] = Slot::of(parse_pat_top(in));
    in.expect_end();
    return p.finish(n);
  }
  const Token* t = p.peek();
  if (t == nullptr) p.fail_expected("pattern");
  switch (t->kind) {
    case TokenKind::Literal: return maybe_range(p, expr_lit(p), NodeKind::PatLit);
    case TokenKind::Ident: return keyword_pat(p);
    case TokenKind::Group:
      switch (t->delimiter()) {
        case Delimiter::Parenthesis: return paren_or_tuple_pattern(p);
        case Delimiter::Bracket: {
          TokenIndex group = p.bump();
          Parser in = p.inside(group);
          Node* n = p.start(NodeKind::PatSlice, group);
          n->slots[slot::PatSlice::bracket_token] = Slot::token(group);
          n->slots[slot::PatSlice::elems] = p.list(pattern_list(in));
          return p.finish(n);
        }
        case Delimiter::None:
        case Delimiter::Brace: break;
      }
      break;
    case TokenKind::Punct:
      if (t->ch == '&') return reference(p);
      if (t->ch == '!' && !p.peek_op("!=")) {
        Node* n = p.start(NodeKind::PatNever);
        n->slots[slot::PatNever::bang_token] = p.take();
        return p.finish(n);
      }
      if (t->ch == '-') return maybe_range(p, signed_lit(p), NodeKind::PatLit);
      if (t->ch == '<' || p.peek_op("::")) return path_pat(p);
      if (p.peek_op("..")) {
        const bool closed = p.peek_op("..=") || p.peek_op("...");
        if (closed) return range(p, nullptr, p.pos());
        // `..end` is a range; `..` alone is the rest pattern.
        Parser after = p;
        after.take_op("..");
        if (can_begin_range_end(after) && !after.peek_punct('|')) return range(p, nullptr, p.pos());
        Node* n = p.start(NodeKind::PatRest);
        n->slots[slot::PatRest::dot2_token] = p.take_op("..");
        return p.finish(n);
      }
      break;
  }
  p.fail_expected("pattern");
}

Node* parse_pat_top(Parser& p) {
  const TokenIndex first = p.pos();
  Slot lead;
  const bool leading = !p.peek_op("||") && p.eat_punct('|', &lead);
  Node* pat = parse_pat_no_top_alt(p);
  auto at_bar = [&] { return p.peek_punct('|') && !p.peek_op("||") && !p.peek_op("|="); };
  if (!leading && !at_bar()) return pat;
  SlotList cases{Slot::of(pat)};
  while (at_bar()) {
    p.bump();
    cases.push_back(Slot::of(parse_pat_no_top_alt(p)));
  }
  Node* n = p.start(NodeKind::PatOr, first);
  n->slots[slot::PatOr::leading_vert] = lead;
  n->slots[slot::PatOr::cases] = p.list(cases);
  return p.finish(n);
}

}  // namespace exprs

Node* parse_pattern(Parser& p) { return exprs::parse_pat_top(p); }

}  // namespace purgify::syntax

PURGIFY_COLD_END
