// Blocks and statements. Items inside blocks are kept as their tokens.
//
// The rules of the functions declared in parse_internal.hpp and
// parse_exprs_internal.hpp stand there.
#include "base/cold_code.hpp"
#include "syntax/parse/parse_exprs_internal.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::syntax {

namespace exprs {

namespace {

// Lookahead: `::`? IDENTIFIER ( `::` ( `<` TokenTree* `>` `::` )? IDENTIFIER )*
//     ( `::` `<` TokenTree* `>` )? `!` DelimTokenTree
// `path!` followed by a delimited group at the cursor; turbofish lists may
// follow the segments (`a::<u8>::m!()`, which the compiler's parser takes
// and a later check refuses). Sets `brace` for `m! { }`.
bool macro_call_at(const Parser& p, bool& brace) {
  const TokenStream& ts = p.ts();
  TokenIndex i = p.at();
  const TokenIndex end = p.end();
  auto colon2 = [&](TokenIndex k) {
    return k + 1 < end && ts[k].is_punct(':') && ts[k].joint() && ts[k + 1].is_punct(':');
  };
  // Past a `<...>` list at k (nested lists counted), or `end` when it does
  // not close.
  auto past_angles = [&](TokenIndex k) {
    int depth = 0;
    for (; k < end; k = ts.next(k)) {
      if (ts[k].is_punct('<')) ++depth;
      const bool arrow = ts[k - 1].is_punct('-') && ts[k - 1].joint();
      if (ts[k].is_punct('>') && !arrow && depth > 0 && --depth == 0) return k + 1;
    }
    return end;
  };
  if (colon2(i)) i += 2;
  for (;;) {
    if (i >= end || ts[i].kind != TokenKind::Ident || is_reserved_keyword(ts.text_of(i))) {
      return false;
    }
    ++i;
    if (!colon2(i)) break;
    i += 2;
    if (i < end && ts[i].is_punct('<')) {
      i = past_angles(i);
      if (!colon2(i)) break;
      i += 2;
    }
  }
  if (i + 1 >= end || !ts[i].is_punct('!') || ts[i].joint()) return false;
  const Token& g = ts[i + 1];
  if (g.kind != TokenKind::Group || g.delimiter() == Delimiter::None) return false;
  brace = g.delimiter() == Delimiter::Brace;
  return true;
}

// How an item in a block ends.
enum class ItemEnd {
  NotItem,
  Semi,         // only at `;` (`use`, `const`, `static`, `type`, `extern crate`)
  BraceOrSemi,  // at its body group or at `;`
};

// Modifiers from k on (identifiers that are not reserved, as newer
// contextual keywords are: `async`, `gen`, `safe`, `default`; `const`,
// `unsafe`, `pub` with its group, `extern` with its ABI string), then an
// item's keyword: items of any qualifier combination, also of syntax newer
// than this grammar (`const async unsafe extern "C" fn`, `async gen fn`,
// `const trait`, `macro m() {}`, `unsafe static X: u8 = 1;`). No expression starts with two words
// of this kind, so none is taken for an item.
ItemEnd item_after_modifiers(const Parser& p, unsigned k) {
  for (;;) {
    if (p.peek_keyword("fn", k) || p.peek_keyword("trait", k) || p.peek_keyword("impl", k) ||
        p.peek_keyword("mod", k) || p.peek_keyword("struct", k) || p.peek_keyword("enum", k) ||
        p.peek_keyword("macro", k)) {
      return ItemEnd::BraceOrSemi;
    }
    if (p.peek_keyword("type", k)) return ItemEnd::Semi;
    // `unsafe static X: u8 = 1;`, `safe static mut Y: u8;`
    if (p.peek_keyword("static", k) &&
        (p.peek_keyword("mut", k + 1) || (p.peek_ident(k + 1) && p.peek_punct(':', k + 2)))) {
      return ItemEnd::Semi;
    }
    if (p.peek_keyword("extern", k)) {
      k += p.peek_literal(k + 1) ? 2 : 1;
      if (p.peek_group(Delimiter::Brace, k)) return ItemEnd::BraceOrSemi;  // extern block
      continue;
    }
    if (p.peek_keyword("pub", k)) {
      k += p.peek_group(Delimiter::Parenthesis, k + 1) ? 2 : 1;
      continue;
    }
    if (!p.peek_ident(k) && !p.peek_keyword("const", k) && !p.peek_keyword("unsafe", k)) {
      return ItemEnd::NotItem;
    }
    ++k;
  }
}

// `const NAME:`, `const NAME<`, `const NAME =`, `const _:` at k: a const
// item, not a qualifier (`const fn`, `const trait`, `const async fn`).
bool const_item_at(const Parser& p, unsigned k) {
  if (!p.peek_keyword("const", k) || !(p.peek_ident(k + 1) || p.peek_keyword("_", k + 1))) {
    return false;
  }
  return p.peek_punct(':', k + 2) || p.peek_punct('<', k + 2) || p.peek_punct('=', k + 2);
}

// Whether an item starts at the cursor, and how it ends: Visibility items;
// `use` (not `use |`), `type`, `extern crate`, `static` and `const` items that
// end at `;`; `fn`, `struct`, `enum`, `trait`, `impl`, `mod`, `union`,
// `auto trait`, `macro_rules!`, `extern` blocks, `reuse` and the ones that
// item_after_modifiers finds, which end at a body or `;`. `static` before
// a closure and `const` before a closure or a block are expressions.
ItemEnd item_at(const Parser& p) {
  unsigned k = 0;
  if (p.peek_keyword("pub")) {
    k = p.peek_group(Delimiter::Parenthesis, 1) ? 2 : 1;
    // A visibility always starts an item; find out which kind. A `const`
    // that is no const item qualifies one (`pub const trait T {}`).
    if (p.peek_keyword("use", k) || p.peek_keyword("static", k) || p.peek_keyword("type", k) ||
        const_item_at(p, k) || (p.peek_keyword("extern", k) && p.peek_keyword("crate", k + 1))) {
      return ItemEnd::Semi;
    }
    return ItemEnd::BraceOrSemi;
  }
  // `use || x` is a closure.
  if ((p.peek_keyword("use") && !p.peek_punct('|', 1)) || p.peek_keyword("type")) {
    return ItemEnd::Semi;
  }
  if (p.peek_keyword("extern")) {
    return p.peek_keyword("crate", 1) ? ItemEnd::Semi : ItemEnd::BraceOrSemi;
  }
  if (p.peek_keyword("static")) {
    // `static ||` and `static move ||` are closures.
    if (p.peek_punct('|', 1) || p.peek_keyword("move", 1) || p.peek_keyword("async", 1)) {
      return ItemEnd::NotItem;
    }
    return ItemEnd::Semi;
  }
  if (p.peek_keyword("const")) {
    if (p.peek_group(Delimiter::Brace, 1) || p.peek_punct('|', 1) || p.peek_keyword("move", 1) ||
        p.peek_keyword("static", 1) ||
        (p.peek_keyword("async", 1) && !p.peek_keyword("fn", 2) &&
         item_after_modifiers(p, 1) == ItemEnd::NotItem)) {
      return ItemEnd::NotItem;
    }
    if (p.peek_keyword("fn", 1) || p.peek_keyword("unsafe", 1) || p.peek_keyword("extern", 1) ||
        p.peek_keyword("async", 1) || p.peek_keyword("trait", 1) || p.peek_keyword("impl", 1)) {
      return ItemEnd::BraceOrSemi;
    }
    return item_after_modifiers(p, 1) == ItemEnd::BraceOrSemi ? ItemEnd::BraceOrSemi
                                                              : ItemEnd::Semi;
  }
  if (p.peek_keyword("fn") || p.peek_keyword("struct") || p.peek_keyword("enum") ||
      p.peek_keyword("trait") || p.peek_keyword("impl") || p.peek_keyword("mod")) {
    return ItemEnd::BraceOrSemi;
  }
  if (p.peek_keyword("unsafe")) {
    if (p.peek_keyword("fn", 1) || p.peek_keyword("impl", 1) || p.peek_keyword("trait", 1) ||
        p.peek_keyword("extern", 1) || p.peek_keyword("mod", 1) || p.peek_keyword("auto", 1)) {
      return ItemEnd::BraceOrSemi;
    }
    return item_after_modifiers(p, 1);
  }
  if (p.peek_keyword("async")) {
    if (p.peek_keyword("fn", 1) || (p.peek_keyword("unsafe", 1) && p.peek_keyword("fn", 2))) {
      return ItemEnd::BraceOrSemi;
    }
    return item_after_modifiers(p, 1);
  }
  if ((p.peek_keyword("union") && p.peek_ident(1)) ||
      (p.peek_keyword("auto") && p.peek_keyword("trait", 1)) ||
      (p.peek_keyword("macro_rules") && p.peek_punct('!', 1) && p.peek_ident(2))) {
    return ItemEnd::BraceOrSemi;
  }
  // A delegation (`reuse a::b;`, `reuse <S as Tr>::f { self.0 }`).
  if (p.peek_keyword("reuse") && (p.peek_ident(1) || p.peek_path_keyword(1))) {
    return ItemEnd::BraceOrSemi;
  }
  if (p.peek_ident() || p.peek_keyword("macro")) return item_after_modifiers(p, 0);
  return ItemEnd::NotItem;
}

// ItemVerbatim : TokenTree* ( `;` | `{` TokenTree* `}` )   (a body only with BraceOrSemi)
// The item's tokens up to and including its final `;` or body group. A
// body group ends the item only outside `<...>`, so that a const generic
// block (`S<{ N }>`) does not end it.
Node* item_verbatim(Parser& p, const Attrs& attrs, ItemEnd end) {
  Node* n = p.start(NodeKind::ItemVerbatim);
  SlotList tokens;
  int angle = 0;
  bool after_arrow_mark = false;  // the previous token is a joint `-` or `=`
  for (;;) {
    const Token* t = p.peek();
    if (t == nullptr) p.fail_expected("`;`");
    const bool body = end == ItemEnd::BraceOrSemi && angle == 0 && t->is_group(Delimiter::Brace);
    const bool semi = t->is_punct(';');
    if (t->is_punct('<')) {
      ++angle;
    } else if (t->is_punct('>') && !after_arrow_mark && angle > 0) {
      --angle;
    }
    after_arrow_mark = t->joint() && (t->ch == '-' || t->ch == '=');
    tokens.push_back(p.take());
    if (body || semi) break;
  }
  n->slots[slot::ItemVerbatim::tokens] = p.list(tokens);
  p.finish(n);
  set_attrs(p, n, attrs);
  return n;
}

// LetStatement : `super`? `let` OpenPattern ( `:` Type )?
//     ( `=` Expression ( `else` Block )? )? `;`
// The pattern ends at `=`, `:` or `;`. The attributes are parsed by the
// caller.
Node* local(Parser& p, const Attrs& attrs) {
  Node* n = p.start(NodeKind::StmtLocal);
  Slot s;
  if (p.eat_keyword("super", &s)) n->slots[slot::StmtLocal::super_token] = s;
  n->slots[slot::StmtLocal::let_token] = p.take();
  n->slots[slot::StmtLocal::pat] =
      Slot::of(parse_open_pattern(p, kFollowEq | kFollowColon | kFollowSemi, true));
  if (p.peek_punct(':') && !p.peek_op("::")) {
    n->slots[slot::StmtLocal::colon_token] = p.take();
    n->slots[slot::StmtLocal::ty] = Slot::of(parse_type(p));
  }
  if (p.eat_punct('=', &s)) {
    n->slots[slot::StmtLocal::eq_token] = s;
    n->slots[slot::StmtLocal::init] = Slot::of(parse_expr(p));
    if (p.eat_keyword("else", &s)) {
      n->slots[slot::StmtLocal::else_token] = s;
      n->slots[slot::StmtLocal::diverge] = Slot::of(parse_block(p));
    }
  }
  n->slots[slot::StmtLocal::semi_token] = p.expect_punct(';');
  p.finish(n);
  set_attrs(p, n, attrs);
  return n;
}

// ExpressionStatement : Expression `;`?
// The `;` may be left out after a block-like expression (`complete`) or at
// the end of the block.
Node* expr_stmt(Parser& p, Node* e, bool complete) {
  Node* n = p.start(NodeKind::StmtExpr, e->first);
  n->slots[slot::StmtExpr::expr] = Slot::of(e);
  Slot semi;
  if (p.eat_punct(';', &semi)) {
    n->slots[slot::StmtExpr::semi_token] = semi;
  } else if (!complete && !p.at_end()) {
    p.fail_expected("`;`");
  }
  return p.finish(n);
}

// Statement : `;` | OuterAttribute* ( LetStatement | ItemVerbatim | MacroStatement
//     | ExpressionStatement )
// MacroStatement : Path(Expr) `!` ( `{` TokenTree* `}` `;`? | DelimTokenTree `;` )
// A macro call followed by anything else (`m!(..).f()`, `m![..] + 1`, a `{}`
// call continued by `.` or `?`) starts an ExpressionStatement.
Node* parse_stmt(Parser& p) {
  if (p.peek_punct(';')) {
    Node* n = p.start(NodeKind::StmtEmpty);
    n->slots[slot::StmtEmpty::semi_token] = p.take();
    return p.finish(n);
  }
  Attrs attrs = parse_outer_attrs(p);
  if (p.peek_keyword("let") || (p.peek_keyword("super") && p.peek_keyword("let", 1))) {
    return local(p, attrs);
  }
  ItemEnd end = item_at(p);
  if (end != ItemEnd::NotItem) {
    Node* n = p.start(NodeKind::StmtItem);
    n->slots[slot::StmtItem::item] = Slot::of(item_verbatim(p, attrs, end));
    n->first = n->slots[slot::StmtItem::item].node->first;
    return p.finish(n);
  }
  bool brace = false;
  if (macro_call_at(p, brace)) {
    const TokenIndex first = p.pos();
    Node* path = parse_path(p, PathStyle::Expr);
    Node* mac = parse_macro_rest(p, path, first);
    // `m! {}` ends the statement unless a method call, field or `?`
    // continues it, as a block does.
    const bool continued = (p.peek_punct('.') && !p.peek_op("..")) || p.peek_punct('?');
    if ((brace && !continued) || p.peek_punct(';')) {
      Node* n = p.start(NodeKind::StmtMacro, first);
      n->slots[slot::StmtMacro::mac] = Slot::of(mac);
      Slot semi;
      if (p.eat_punct(';', &semi)) n->slots[slot::StmtMacro::semi_token] = semi;
      p.finish(n);
      set_attrs(p, n, attrs);
      return n;
    }
    // `m!(..).f()`, `m![..] + 1`: the macro starts an expression.
    Node* e = p.start(NodeKind::ExprMacro, first);
    e->slots[slot::ExprMacro::mac] = Slot::of(mac);
    e = parse_postfix(p, p.finish(e));
    set_attrs(p, e, attrs);
    return expr_stmt(p, parse_expr_rest(p, e, Prec::Assign, {}), false);
  }
  bool complete = false;
  Node* e = parse_stmt_expr(p, attrs, complete);
  return expr_stmt(p, e, complete);
}

}  // namespace

bool at_block_like(const Parser& p) {
  if (p.peek_group(Delimiter::Brace)) return true;
  if (p.peek_keyword("if") || p.peek_keyword("match") || p.peek_keyword("loop") ||
      p.peek_keyword("while")) {
    return true;
  }
  if (p.peek_keyword("for")) return !at_for_binder(p);
  if (p.peek_keyword("unsafe") || p.peek_keyword("const") || p.peek_keyword("try")) {
    return p.peek_group(Delimiter::Brace, 1) || at_try_bikeshed(p);
  }
  if (at_label(p)) return true;
  bool brace = false;
  return macro_call_at(p, brace) && brace;
}

Node* parse_stmt_expr(Parser& p, const Attrs& attrs, bool& complete) {
  complete = false;
  if (!at_block_like(p)) {
    Node* e = parse_expr_prec(p, Prec::Assign, {}, &attrs);
    complete = e->is(NodeKind::ExprMatch);
    return e;
  }
  Node* e = parse_atom(p, {});
  // A block-like expression ends the statement unless a method call, field
  // or `?` continues it; binary operators never do.
  if ((p.peek_punct('.') && !p.peek_op("..")) || p.peek_punct('?')) {
    e = parse_postfix(p, e);
    set_attrs(p, e, attrs);
    return parse_expr_rest(p, e, Prec::Assign, {});
  }
  set_attrs(p, e, attrs);
  complete = true;
  return e;
}

}  // namespace exprs

Node* parse_block(Parser& p) {
  NestingGuard guard(p);
  if (!p.peek_group(Delimiter::Brace)) p.fail_expected("`{`");
  const TokenIndex group = p.bump();
  Node* n = p.start(NodeKind::Block, group);
  n->slots[slot::Block::brace_token] = Slot::token(group);
  Parser in = p.inside(group);
  n->slots[slot::Block::attrs] = p.list(parse_inner_attrs(in));
  SlotList stmts;
  while (!in.at_end()) stmts.push_back(Slot::of(exprs::parse_stmt(in)));
  n->slots[slot::Block::stmts] = p.list(stmts);
  return p.finish(n);
}

}  // namespace purgify::syntax

PURGIFY_COLD_END
