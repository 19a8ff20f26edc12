// Expressions: binary operators by precedence climbing, prefix and postfix
// operators. Atoms are in parse_expr_atoms.cpp.
//
// The rules of the functions declared in parse_internal.hpp and
// parse_exprs_internal.hpp stand there.
#include <string_view>

#include "base/cold_code.hpp"
#include "syntax/parse/parse_exprs_internal.hpp"

// Parses expressions by precedence climbing: parse_expr_prec reads one operand, then
// parse_expr_rest folds the binary operators that follow into a growing left-hand tree until it
// meets one that binds too loosely. An operand comes from parse_unary, which peels off prefix
// operators and hands the atom to parse_postfix for calls, indexing, `?` and dots. A node that
// wraps an operand already read starts at that operand's first token, so the order of parsing does
// not narrow its range. Ctx travels by value along the operands and is reset inside brackets,
// while outer attributes travel by pointer, null meaning that none have been looked for yet.
PURGIFY_COLD_BEGIN

namespace purgify::syntax {

namespace exprs {

namespace {

// What peek_binop found: kind picks the case in parse_expr_rest, prec is compared with the
// caller's minimum. A default BinOp has kind None and stops the loop with the cursor unmoved.
struct BinOp {
  enum Kind : std::uint8_t { None, Binary, Assign, Compound, Compare, Range, Cast };
  Kind kind = None;
  Prec prec = Prec::Assign;
  // Tokens the operator occupies, 1 to 3, as each mark is a token of its own. For a range, 3 also
  // means `..=`.
  std::uint8_t len = 0;
};

// True when the marks at i .. i + k - 1 are joint and mark i + k is `c`.
bool joined(const Parser& p, TokenIndex i, unsigned k, char c) {
  const TokenStream& ts = p.ts();
  for (unsigned j = 0; j < k; ++j) {
    // The bound is this parser's end, so marks past the current group cannot complete an operator.
    // For `<<=` at i, k = 2 needs i and i + 1 joint and `=` at i + 2; whether that last mark is
    // joint does not matter.
    if (i + j >= p.end() || !ts[i + j].joint()) return false;
  }
  return i + k < p.end() && ts[i + k].is_punct(c);
}

// BinaryOperator : `as` | `=` | CompoundAssignOp | `..` | `..=` | `||` | `&&`
//     | `==` | `!=` | `<` | `>` | `<=` | `>=` | `|` | `^` | `&` | `<<` | `>>`
//     | `+` | `-` | `*` | `/` | `%`
// CompoundAssignOp : `+=` | `-=` | `*=` | `/=` | `%=` | `^=` | `&=` | `|=` | `<<=` | `>>=`
// The one at the cursor (marks joint), or None; `->`, `=>` and `...` are none.
BinOp peek_binop(const Parser& p) {
  const Token* t = p.peek();
  if (t == nullptr) return {};
  if (t->kind == TokenKind::Ident) {
    if (p.peek_keyword("as")) return {BinOp::Cast, Prec::Cast, 1};
    return {};
  }
  if (t->kind != TokenKind::Punct) return {};
  const TokenIndex i = p.at();
  const bool eq_next = joined(p, i, 1, '=');
  switch (t->ch) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^': {
      // A compound assignment takes the precedence of assignment, not of its arithmetic: `a *= b +
      // c` multiplies by the whole sum.
      if (eq_next) return {BinOp::Compound, Prec::Assign, 2};
      if (t->ch == '-' && joined(p, i, 1, '>')) return {};
      Prec prec = t->ch == '+' || t->ch == '-' ? Prec::Sum
                  : t->ch == '^'               ? Prec::BitXor
                                               : Prec::Product;
      return {BinOp::Binary, prec, 1};
    }
    case '&':
      if (joined(p, i, 1, '&')) return {BinOp::Binary, Prec::And, 2};
      if (eq_next) return {BinOp::Compound, Prec::Assign, 2};
      return {BinOp::Binary, Prec::BitAnd, 1};
    case '|':
      if (joined(p, i, 1, '|')) return {BinOp::Binary, Prec::Or, 2};
      if (eq_next) return {BinOp::Compound, Prec::Assign, 2};
      return {BinOp::Binary, Prec::BitOr, 1};
    case '<':
    case '>':
      // The longest form is tried first: `>>=` gives 3 marks, `>>` gives 2, and `>=` or `>` is
      // reached only when the mark is not doubled.
      if (joined(p, i, 1, t->ch)) {
        if (joined(p, i, 2, '=')) return {BinOp::Compound, Prec::Assign, 3};
        return {BinOp::Binary, Prec::Shift, 2};
      }
      if (eq_next) return {BinOp::Compare, Prec::Compare, 2};
      return {BinOp::Compare, Prec::Compare, 1};
    case '=':
      if (eq_next) return {BinOp::Compare, Prec::Compare, 2};
      if (joined(p, i, 1, '>')) return {};  // `=>`
      return {BinOp::Assign, Prec::Assign, 1};
    case '!':
      if (eq_next) return {BinOp::Compare, Prec::Compare, 2};
      return {};
    case '.':
      // A single `.` is no binary operator; parse_postfix handles it.
      if (!joined(p, i, 1, '.')) return {};
      if (joined(p, i, 2, '=')) return {BinOp::Range, Prec::Range, 3};
      if (joined(p, i, 2, '.')) return {};  // `...` is not an operator
      return {BinOp::Range, Prec::Range, 2};
    default: return {};
  }
}

// An operator of `len` marks as one token slot.
Slot take_marks(Parser& p, std::uint8_t len) {
  // Starts from p.at(), the position peek_binop measured from, so `len` counts the same marks.
  TokenIndex i = p.at();
  p.reset(i + len);
  return Slot::token(i, len);
}

// `..=` needs an end.
void check_range_end(const Parser& p, std::uint8_t len, bool has_end) {
  // `a..` is a valid open range with len 2, but `a..=` has len 3 and must be followed by an
  // expression.
  if (len == 3 && !has_end) p.fail("inclusive range with no end");
}

// Accepts `0` and `12`; refuses `1u8`, `0x1` and `1_0`. Refusing the empty string matters to
// parse_dot, which splits `1.` into `1` and nothing.
bool is_tuple_index(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The member has already been consumed, and the caller must pass the result to p.finish. `dot` may
// be an empty slot, as for the second index of `t.0.1`.
Node* field(Parser& p, Node* base, Slot dot, TokenIndex member) {
  Node* n = p.start(NodeKind::ExprField, base->first);
  n->slots[slot::ExprField::base] = Slot::of(base);
  n->slots[slot::ExprField::dot_token] = dot;
  n->slots[slot::ExprField::member] = Slot::token(member);
  return n;
}

// DotSuffix : `.` `await` | `.` `match` MatchBody
//           | `.` IDENTIFIER_OR_KEYWORD ( `::` GenericArgs )? `(` CallParams `)`
//           | `.` IDENTIFIER_OR_KEYWORD | `.` TUPLE_INDEX
//           | `.` FLOAT_LITERAL of the form `0.1` (two tuple indices)
// TUPLE_INDEX is a literal of decimal digits only, with no suffix.
// `.` at the cursor: field, tuple index, method call, `.await` or a
// postfix `.match { }`.
Node* parse_dot(Parser& p, Node* e) {
  Slot dot = p.take();
  const Token* t = p.peek();
  // Tested before the general identifier branch, and only with a brace next, because that branch
  // accepts keywords as names too.
  if (p.peek_keyword("match") && p.peek_group(Delimiter::Brace, 1)) {
    NestingGuard guard(p);
    Node* n = p.start(NodeKind::ExprMatch, e->first);
    n->slots[slot::ExprMatch::expr] = Slot::of(e);
    n->slots[slot::ExprMatch::dot_token] = dot;
    n->slots[slot::ExprMatch::match_token] = p.take();
    return parse_match_body(p, n);
  }
  if (t != nullptr && t->kind == TokenKind::Ident) {
    // Returns before looking at what follows, so in `x.await(y)` the parentheses become an
    // ordinary call made by parse_postfix.
    if (p.peek_keyword("await")) {
      Node* n = p.start(NodeKind::ExprAwait, e->first);
      n->slots[slot::ExprAwait::base] = Slot::of(e);
      n->slots[slot::ExprAwait::dot_token] = dot;
      n->slots[slot::ExprAwait::await_token] = p.take();
      return p.finish(n);
    }
    TokenIndex name = p.bump();
    if (!p.peek_op("::") && !p.peek_group(Delimiter::Parenthesis)) {
      return p.finish(field(p, e, dot, name));
    }
    Node* n = p.start(NodeKind::ExprMethodCall, e->first);
    n->slots[slot::ExprMethodCall::receiver] = Slot::of(e);
    n->slots[slot::ExprMethodCall::dot_token] = dot;
    n->slots[slot::ExprMethodCall::method] = Slot::token(name);
    if (p.peek_op("::")) {
      const TokenIndex turbofish = p.pos();
      const Node* args = parse_angle_args(p);
      // The argument node is only a carrier: its slots are copied into the method call, which has
      // no child node for the turbofish.
      n->slots[slot::ExprMethodCall::colon2_token] =
          args->slots[slot::AngleBracketedArgs::colon2_token];
      n->slots[slot::ExprMethodCall::lt_token] = args->slots[slot::AngleBracketedArgs::lt_token];
      n->slots[slot::ExprMethodCall::turbofish] = args->slots[slot::AngleBracketedArgs::args];
      n->slots[slot::ExprMethodCall::gt_token] = args->slots[slot::AngleBracketedArgs::gt_token];
      // `a.b::<T>` without parentheses would be a field with generic arguments; the error covers
      // the text from `::` to the cursor.
      if (!p.peek_group(Delimiter::Parenthesis)) {
        p.fail_range("field expressions cannot have generic arguments", turbofish, p.pos());
      }
    }
    TokenIndex group = p.bump();
    n->slots[slot::ExprMethodCall::paren_token] = Slot::token(group);
    Parser in = p.inside(group);
    n->slots[slot::ExprMethodCall::args] = p.list(parse_expr_list(in));
    return p.finish(n);
  }
  if (t != nullptr && t->kind == TokenKind::Literal) {
    std::string_view text = p.ts().text_of(*t);
    if (is_tuple_index(text)) return p.finish(field(p, e, dot, p.bump()));
    // In `t.0.1` the `0.1` arrives as one float literal. It splits into `0` and `1`, giving a
    // field of `t` and then a field of that field. Both nodes name the same token as member, and
    // the outer one has no dot, which is how the two are told apart.
    std::size_t split = text.find('.');
    if (split != std::string_view::npos && is_tuple_index(text.substr(0, split)) &&
        is_tuple_index(text.substr(split + 1))) {
      TokenIndex lit = p.bump();
      Node* inner = p.finish(field(p, e, dot, lit));
      return p.finish(field(p, inner, Slot(), lit));
    }
  }
  p.fail_expected("identifier");
}

}  // namespace

// Puts the new attributes ahead of those the node already holds in slot 0, keeping source order.
// The old list is copied out before the slot is overwritten.
void set_attrs(Parser& p, Node* n, const Attrs& attrs) {
  if (attrs.empty()) return;
  const Slot& old = n->slots[0];
  SlotList all = attrs;
  for (const Slot& s : old) all.push_back(s);
  n->slots[0] = p.list(all);
  // Moves the node's start back to its first attribute; the comparison keeps it from moving
  // forward.
  if (attrs[0].is_node() && attrs[0].node->first < n->first) n->first = attrs[0].node->first;
}

Node* parse_prefix_range(Parser& p, Ctx ctx) {
  Node* n = p.start(NodeKind::ExprRange);
  // `..` also matches the start of `..=`, so the longer operator is tested first.
  std::uint8_t len = p.peek_op("..=") ? 3 : 2;
  n->slots[slot::ExprRange::limits] = p.take_op(len == 3 ? "..=" : "..");
  bool has_end = can_begin_expr(p, ctx);
  // The end is read at Or, above Range and Assign: `..a + b` ends at the sum, while a following
  // `=` or second `..` is left unread.
  if (has_end) n->slots[slot::ExprRange::end] = Slot::of(parse_expr_prec(p, Prec::Or, ctx));
  check_range_end(p, len, has_end);
  return p.finish(n);
}

namespace {

// The attribute lists live in frames of their own, off the recursion that
// nests expressions, which keeps the frames of the deepest allowed nesting
// small.
// OuterAttribute+ ExprPrec(min)
[[gnu::noinline]] Node* expr_with_attrs(Parser& p, Prec min, Ctx ctx) {
  const Attrs attrs = parse_outer_attrs(p);
  // The list lives in this frame and is used only during the call. The pointer is non-null even
  // for an empty list, so the callee does not look for `#` again and call back here.
  return parse_expr_prec(p, min, ctx, &attrs);
}

// OuterAttribute+ UnaryExpr
[[gnu::noinline]] Node* unary_with_attrs(Parser& p, Ctx ctx) {
  const Attrs attrs = parse_outer_attrs(p);
  return parse_unary(p, ctx, &attrs);
}

}  // namespace

Node* parse_expr_prec(Parser& p, Prec min, Ctx ctx, const Attrs* attrs) {
  if (attrs == nullptr && p.peek_punct('#')) return expr_with_attrs(p, min, ctx);
  NestingGuard guard(p);
  Node* lhs;
  // A prefix range is accepted only where a range could stand: as the right side of `=`, but not
  // as the right side of `+`, whose minimum is higher.
  if (min <= Prec::Range && p.peek_op("..")) {
    lhs = parse_prefix_range(p, ctx);
    if (attrs != nullptr) set_attrs(p, lhs, *attrs);
  } else {
    // The attributes go to this first operand alone: in `#[a] x + y` they belong to `x`, not to
    // the sum.
    lhs = parse_unary(p, ctx, attrs);
  }
  return parse_expr_rest(p, lhs, min, ctx);
}

Node* parse_expr_rest(Parser& p, Node* lhs, Prec min, Ctx ctx) {
  for (;;) {
    BinOp op = peek_binop(p);
    // An operator that binds more loosely than `min` stays unconsumed for an enclosing call to
    // pick up.
    if (op.kind == BinOp::None || op.prec < min) return lhs;
    const TokenIndex op_pos = p.pos();
    Node* n;
    switch (op.kind) {
      case BinOp::Cast:
        n = p.start(NodeKind::ExprCast, lhs->first);
        n->slots[slot::ExprCast::expr] = Slot::of(lhs);
        n->slots[slot::ExprCast::as_token] = p.take();
        // The type may not take a `+`, so `x as T + y` adds `y` to the cast.
        n->slots[slot::ExprCast::ty] = Slot::of(parse_type_no_plus(p));
        break;
      case BinOp::Range: {
        n = p.start(NodeKind::ExprRange, lhs->first);
        n->slots[slot::ExprRange::start] = Slot::of(lhs);
        n->slots[slot::ExprRange::limits] = take_marks(p, op.len);
        // Under no_struct a `{` does not begin an expression, so in `for i in 0.. { }` the range
        // has no end and the brace is left for the loop body.
        bool has_end = can_begin_expr(p, ctx);
        if (has_end) n->slots[slot::ExprRange::end] = Slot::of(parse_expr_prec(p, Prec::Or, ctx));
        check_range_end(p, op.len, has_end);
        // Finished here because this case leaves by return or continue and skips the shared finish
        // below the switch.
        p.finish(n);
        // Ranges do not chain: a second `..` is left to the caller.
        if (peek_binop(p).kind == BinOp::Range) return n;
        lhs = n;
        continue;
      }
      case BinOp::Assign:
        n = p.start(NodeKind::ExprAssign, lhs->first);
        n->slots[slot::ExprAssign::left] = Slot::of(lhs);
        n->slots[slot::ExprAssign::eq_token] = p.take();
        // Reading the right side at the same level makes assignment group to the right: `a = b =
        // c` is `a = (b = c)`.
        n->slots[slot::ExprAssign::right] = Slot::of(parse_expr_prec(p, Prec::Assign, ctx));
        break;
      default: {
        n = p.start(NodeKind::ExprBinary, lhs->first);
        n->slots[slot::ExprBinary::left] = Slot::of(lhs);
        n->slots[slot::ExprBinary::op] = take_marks(p, op.len);
        // A minimum one step higher makes the other operators group to the left: in `a - b - c`
        // the right side stops at the second `-` with just `b`, and the loop then builds `(a - b)
        // - c`. Compound assignments group to the right like `=`.
        Prec rhs = op.kind == BinOp::Compound ? Prec::Assign : next_prec(op.prec);
        n->slots[slot::ExprBinary::right] = Slot::of(parse_expr_prec(p, rhs, ctx));
        if (op.kind == BinOp::Compare) {
          BinOp again = peek_binop(p);
          // In `a < b < c` the right side stops before the second `<`, which shows up here. The
          // error runs from the first operator through the second; `(a < b) < c` passes, since the
          // group is an atom.
          if (again.kind == BinOp::Compare) {
            p.fail_range("comparison operators cannot be chained", op_pos, p.pos() + again.len);
          }
        }
        break;
      }
    }
    lhs = p.finish(n);
  }
}

// Prefix operators bind tighter than binary ones and looser than postfix ones: `-x.f()` negates
// the call's result, and `-x as T` casts the negation.
Node* parse_unary(Parser& p, Ctx ctx, const Attrs* attrs) {
  if (attrs == nullptr && p.peek_punct('#')) return unary_with_attrs(p, ctx);
  Node* e;
  if (p.peek_punct('-') || p.peek_punct('!') || p.peek_punct('*')) {
    // Runs such as `--x` recurse here without passing through parse_expr_prec, so each level needs
    // a guard of its own.
    NestingGuard guard(p);
    e = p.start(NodeKind::ExprUnary);
    e->slots[slot::ExprUnary::op] = p.take();
    e->slots[slot::ExprUnary::expr] = Slot::of(parse_unary(p, ctx, nullptr));
    p.finish(e);
  } else if (p.peek_punct('&')) {
    NestingGuard guard(p);
    // `&&x` is a reference to a reference, one `&` each.
    Node* outer = nullptr;
    if (p.peek_op("&&")) {
      outer = p.start(NodeKind::ExprReference);
      outer->slots[slot::ExprReference::and_token] = p.take();
    }
    Slot and_token = p.take();
    // `raw` is special only before `const` or `mut`; otherwise it is a plain name, and `&raw` is a
    // reference to it.
    if (p.peek_keyword("raw") && (p.peek_keyword("const", 1) || p.peek_keyword("mut", 1))) {
      e = p.start(NodeKind::ExprRawAddr, and_token.tok);
      e->slots[slot::ExprRawAddr::and_token] = and_token;
      e->slots[slot::ExprRawAddr::raw_token] = p.take();
      e->slots[slot::ExprRawAddr::mutability_token] = p.take();
      e->slots[slot::ExprRawAddr::expr] = Slot::of(parse_unary(p, ctx, nullptr));
    } else {
      e = p.start(NodeKind::ExprReference, and_token.tok);
      e->slots[slot::ExprReference::and_token] = and_token;
      if (peek_pinned(p)) {
        e->slots[slot::ExprReference::pin_token] = p.take();
        // `const` is looked for only after the pin token, so the one in `&const { 1 }` still
        // begins a const block.
        if (p.peek_keyword("const")) e->slots[slot::ExprReference::const_token] = p.take();
      }
      Slot mut_token;
      if (p.eat_keyword("mut", &mut_token)) e->slots[slot::ExprReference::mut_token] = mut_token;
      // parse_unary does not accept `..`, so `&..b` is handled here as a reference to a range. In
      // `&a..b` the reference covers `a` alone and becomes the range's start.
      Node* inner = p.peek_op("..") ? parse_prefix_range(p, ctx) : parse_unary(p, ctx, nullptr);
      e->slots[slot::ExprReference::expr] = Slot::of(inner);
    }
    p.finish(e);
    if (outer != nullptr) {
      outer->slots[slot::ExprReference::expr] = Slot::of(e);
      e = p.finish(outer);
    }
  } else {
    e = parse_postfix(p, parse_atom(p, ctx));
  }
  if (attrs != nullptr) set_attrs(p, e, *attrs);
  return e;
}

// Wraps `e` once per suffix, so `a.b(c)?[0]` becomes an index of a try of a method call. Being a
// loop, it does not deepen the recursion for long chains.
Node* parse_postfix(Parser& p, Node* e) {
  for (;;) {
    if (p.peek_punct('?')) {
      Node* n = p.start(NodeKind::ExprTry, e->first);
      n->slots[slot::ExprTry::expr] = Slot::of(e);
      n->slots[slot::ExprTry::question_token] = p.take();
      e = p.finish(n);
    } else if (p.peek_punct('.') && !p.peek_op("..")) {
      e = parse_dot(p, e);
    } else if (p.peek_group(Delimiter::Parenthesis)) {
      Node* n = p.start(NodeKind::ExprCall, e->first);
      n->slots[slot::ExprCall::func] = Slot::of(e);
      TokenIndex group = p.bump();
      n->slots[slot::ExprCall::paren_token] = Slot::token(group);
      Parser in = p.inside(group);
      // The arguments are read without the caller's Ctx, so a struct literal is allowed in `if f(S
      // { a: 1 }) { }`.
      n->slots[slot::ExprCall::args] = p.list(parse_expr_list(in));
      e = p.finish(n);
    } else if (p.peek_group(Delimiter::Bracket)) {
      Node* n = p.start(NodeKind::ExprIndex, e->first);
      n->slots[slot::ExprIndex::expr] = Slot::of(e);
      TokenIndex group = p.bump();
      n->slots[slot::ExprIndex::bracket_token] = Slot::token(group);
      Parser in = p.inside(group);
      n->slots[slot::ExprIndex::index] = Slot::of(parse_expr(in));
      // Exactly one index is allowed: `a[]` fails in parse_expr and `a[1, 2]` fails here.
      in.expect_end();
      e = p.finish(n);
    } else {
      return e;
    }
  }
}

// Reads to the end of `p`, so it must be given a parser limited to the group. Empty input gives an
// empty list and a trailing comma is accepted, but `a b` and a lone `,` fail.
SlotList parse_expr_list(Parser& p) {
  SlotList items;
  while (!p.at_end()) {
    items.push_back(Slot::of(parse_expr(p)));
    if (p.at_end()) break;
    p.expect_punct(',');
  }
  return items;
}

}  // namespace exprs

Node* parse_expr(Parser& p) { return exprs::parse_expr_prec(p, exprs::Prec::Assign, {}); }

// For conditions and scrutinees: in `if x == S { }` the `S` stays a path and the brace is left to
// open the block.
Node* parse_expr_no_struct(Parser& p) {
  exprs::Ctx ctx;
  ctx.no_struct = true;
  return exprs::parse_expr_prec(p, exprs::Prec::Assign, ctx);
}

}  // namespace purgify::syntax

PURGIFY_COLD_END
