// Expression atoms: literals, paths, macros, struct literals, groups,
// closures, blocks and control flow.
//
// The rules of the functions declared in parse_internal.hpp and
// parse_exprs_internal.hpp stand there.
#include <string_view>

#include "base/cold_code.hpp"
#include "base/pod_array.hpp"
#include "syntax/parse/parse_exprs_internal.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::syntax::exprs {

namespace {

// LiteralExpression : LITERAL | `true` | `false`   (the caller has seen it)
Node* lit(Parser& p) {
  Node* n = p.start(NodeKind::ExprLit);
  n->slots[slot::ExprLit::lit] = p.take();
  return p.finish(n);
}

// GroupedExpression : `(` Expression `)`
// TupleExpression : `(` `)` | `(` Expression `,` CallParams `)`
// `( )`, `(a)`, `(a,)`, `(a, b)`
Node* paren_or_tuple(Parser& p) {
  TokenIndex group = p.bump();
  Parser in = p.inside(group);
  Node* n;
  if (in.at_end()) {
    n = p.start(NodeKind::ExprTuple, group);
    n->slots[slot::ExprTuple::paren_token] = Slot::token(group);
    n->slots[slot::ExprTuple::elems] = p.list(SlotList{});
    return p.finish(n);
  }
  Node* first = parse_expr(in);
  if (in.at_end()) {
    n = p.start(NodeKind::ExprParen, group);
    n->slots[slot::ExprParen::paren_token] = Slot::token(group);
    n->slots[slot::ExprParen::expr] = Slot::of(first);
    return p.finish(n);
  }
  in.expect_punct(',');
  SlotList elems{Slot::of(first)};
  for (const Slot& s : parse_expr_list(in)) elems.push_back(s);
  n = p.start(NodeKind::ExprTuple, group);
  n->slots[slot::ExprTuple::paren_token] = Slot::token(group);
  n->slots[slot::ExprTuple::elems] = p.list(elems);
  return p.finish(n);
}

// ArrayExpression : `[` CallParams `]` | `[` Expression `;` Expression `]`
// `[a, b]`, `[x; n]`
Node* array(Parser& p) {
  TokenIndex group = p.bump();
  Parser in = p.inside(group);
  SlotList elems;
  if (!in.at_end()) {
    Node* first = parse_expr(in);
    if (in.peek_punct(';')) {
      Node* n = p.start(NodeKind::ExprRepeat, group);
      n->slots[slot::ExprRepeat::bracket_token] = Slot::token(group);
      n->slots[slot::ExprRepeat::expr] = Slot::of(first);
      n->slots[slot::ExprRepeat::semi_token] = in.take();
      n->slots[slot::ExprRepeat::len] = Slot::of(parse_expr(in));
      in.expect_end();
      return p.finish(n);
    }
    elems.push_back(Slot::of(first));
    if (!in.at_end()) in.expect_punct(',');
    for (const Slot& s : parse_expr_list(in)) elems.push_back(s);
  }
  Node* n = p.start(NodeKind::ExprArray, group);
  n->slots[slot::ExprArray::bracket_token] = Slot::token(group);
  n->slots[slot::ExprArray::elems] = p.list(elems);
  return p.finish(n);
}

// GroupExpression : an invisible group holding one Expression (a macro fragment)
Node* none_group(Parser& p) {
  TokenIndex group = p.bump_group();
  Parser in = p.inside(group);
  Node* n = p.start(NodeKind::ExprGroup, group);
  n->slots[slot::ExprGroup::group_token] = Slot::token(group);
  n->slots[slot::ExprGroup::expr] = Slot::of(parse_expr(in));
  in.expect_end();
  return p.finish(n);
}

// StructBody : `{` ( StructExprField `,` )* ( StructExprField | StructBase )? `}`
// StructExprField : OuterAttribute* ( IDENTIFIER ( `:` Expression )? | LITERAL `:` Expression )
// StructBase : `..` Expression?
// An IDENTIFIER alone is the shorthand, read as a SimplePath: `a::b` passes.
// The contents of `S { ... }` after the path.
Node* struct_literal(Parser& p, Node* n) {
  TokenIndex group = p.bump();
  n->slots[slot::ExprStruct::brace_token] = Slot::token(group);
  Parser in = p.inside(group);
  SlotList fields;
  while (!in.at_end()) {
    if (in.peek_op("..") && !in.peek_op("..=")) {
      n->slots[slot::ExprStruct::dot2_token] = in.take_op("..");
      if (!in.at_end()) n->slots[slot::ExprStruct::rest] = Slot::of(parse_expr(in));
      in.expect_end();
      break;
    }
    Attrs attrs = parse_outer_attrs(in);
    Node* f = in.start(NodeKind::FieldValue);
    const TokenIndex member = in.pos();
    if (in.peek_ident()) {
      in.bump();
      if (in.peek_punct(':') && !in.peek_op("::")) {
        f->slots[slot::FieldValue::colon_token] = in.take();
        f->slots[slot::FieldValue::expr] = Slot::of(parse_expr(in));
      } else {
        // Shorthand `a` stands for `a: a`.
        in.reset(member);
        Node* e = in.start(NodeKind::ExprPath);
        e->slots[slot::ExprPath::path] = Slot::of(parse_path(in, PathStyle::Mod));
        f->slots[slot::FieldValue::expr] = Slot::of(in.finish(e));
      }
    } else if (in.peek_literal()) {
      in.bump();
      f->slots[slot::FieldValue::colon_token] = in.expect_punct(':');
      f->slots[slot::FieldValue::expr] = Slot::of(parse_expr(in));
    } else {
      in.fail_expected("identifier");
    }
    f->slots[slot::FieldValue::member] = Slot::token(member);
    in.finish(f);
    set_attrs(in, f, attrs);
    fields.push_back(Slot::of(f));
    if (!in.at_end()) in.expect_punct(',');
  }
  n->slots[slot::ExprStruct::fields] = p.list(fields);
  return p.finish(n);
}

// PathBasedExpr : Path(Expr) `!` DelimTokenTree
//               | QualifiedPath(Expr) StructBody   (not in `ctx.no_struct`)
//               | QualifiedPath(Expr)
// A macro's path may have turbofish arguments; a `!` of `!=` is no macro's.
// A path expression, macro invocation or struct literal.
Node* path_based(Parser& p, Ctx ctx) {
  const TokenIndex first = p.pos();
  Slot qself;
  Node* path = parse_qpath(p, PathStyle::Expr, qself);
  if (qself.empty() && p.peek_punct('!') && !p.peek_op("!=")) {
    Node* n = p.start(NodeKind::ExprMacro, first);
    n->slots[slot::ExprMacro::mac] = Slot::of(parse_macro_rest(p, path, first));
    return p.finish(n);
  }
  if (!ctx.no_struct && p.peek_group(Delimiter::Brace)) {
    Node* n = p.start(NodeKind::ExprStruct, first);
    n->slots[slot::ExprStruct::qself] = qself;
    n->slots[slot::ExprStruct::path] = Slot::of(path);
    return struct_literal(p, n);
  }
  Node* n = p.start(NodeKind::ExprPath, first);
  n->slots[slot::ExprPath::qself] = qself;
  n->slots[slot::ExprPath::path] = Slot::of(path);
  return p.finish(n);
}

// ClosureExpression : ForLifetimes? `const`? `static`? ( `async` `gen`? )? `move`? `use`?
//     `|` ( ClosureParam `,` )* ClosureParam? `|`
//     ( FunctionReturnType Block | ExprPrec(Assign) )
// ClosureParam : OuterAttribute* OpenPattern ( `:` Type )?
// A parameter's pattern ends at `,`, `:` or `|`.
Node* closure(Parser& p, Ctx ctx) {
  Node* n = p.start(NodeKind::ExprClosure);
  if (p.peek_keyword("for"))
    n->slots[slot::ExprClosure::lifetimes] = Slot::of(parse_bound_lifetimes(p));
  Slot s;
  if (p.eat_keyword("const", &s)) n->slots[slot::ExprClosure::const_token] = s;
  if (p.eat_keyword("static", &s)) n->slots[slot::ExprClosure::static_token] = s;
  if (p.eat_keyword("async", &s)) {
    n->slots[slot::ExprClosure::async_token] = s;
    if (p.eat_keyword("gen", &s)) n->slots[slot::ExprClosure::gen_token] = s;
  }
  if (p.eat_keyword("move", &s)) n->slots[slot::ExprClosure::move_token] = s;
  if (p.eat_keyword("use", &s)) n->slots[slot::ExprClosure::use_token] = s;
  n->slots[slot::ExprClosure::or1_token] = p.expect_punct('|');
  SlotList inputs;
  while (!p.peek_punct('|')) {
    Attrs attrs = parse_outer_attrs(p);
    Node* pat = parse_open_pattern(p, kFollowComma | kFollowColon | kFollowBar, false);
    if (p.peek_punct(':') && !p.peek_op("::")) {
      Node* typed = p.start(NodeKind::PatType, pat->first);
      typed->slots[slot::PatType::pat] = Slot::of(pat);
      typed->slots[slot::PatType::colon_token] = p.take();
      typed->slots[slot::PatType::ty] = Slot::of(parse_type(p));
      pat = p.finish(typed);
    }
    set_attrs(p, pat, attrs);
    inputs.push_back(Slot::of(pat));
    if (p.peek_punct('|')) break;
    p.expect_punct(',');
  }
  n->slots[slot::ExprClosure::inputs] = p.list(inputs);
  n->slots[slot::ExprClosure::or2_token] = p.take();
  Node* output = parse_return_type(p);
  Node* body;
  if (output != nullptr) {
    n->slots[slot::ExprClosure::output] = Slot::of(output);
    body = parse_block_expr(p, nullptr);
  } else {
    body = parse_expr_prec(p, Prec::Assign, ctx);
  }
  n->slots[slot::ExprClosure::body] = Slot::of(body);
  return p.finish(n);
}

// `use || x` and `async use || x` capture by `use` instead of `move`.
bool use_closure_at(const Parser& p, unsigned k) {
  return p.peek_keyword("use", k) && p.peek_punct('|', k + 1);
}

bool closure_after(const Parser& p, unsigned k) {
  if (p.peek_punct('|', k) || p.peek_keyword("move", k) || use_closure_at(p, k)) return true;
  if (!p.peek_keyword("async", k)) return false;
  const unsigned after = p.peek_keyword("gen", k + 1) ? k + 2 : k + 1;
  return p.peek_punct('|', after) || p.peek_keyword("move", after) || use_closure_at(p, after);
}

// `gen { }`, `gen move { }`, `async gen { }`, `async gen move { }`. In the
// 2021 edition `gen { a }` is a struct literal, and a struct literal it
// stays where its fields read as one (the braces empty, or starting with
// `a:`, `a,`, `0:`, `..` or `a` alone): both editions then parse.
bool gen_block_at(const Parser& p, Ctx ctx) {
  unsigned k = p.peek_keyword("async") ? 1 : 0;
  if (!p.peek_keyword("gen", k)) return false;
  if (p.peek_keyword("move", k + 1)) return p.peek_group(Delimiter::Brace, k + 2);
  if (!p.peek_group(Delimiter::Brace, k + 1)) return false;
  if (k == 1) return true;
  if (ctx.no_struct) return false;
  Parser in = p.inside(p.at(1));
  if (in.at_end() || in.peek_op("..")) return false;
  if (!in.peek_ident() && !in.peek_literal()) return true;
  return !(in.ahead(1) == in.end() || in.peek_punct(',', 1) ||
           (in.peek_punct(':', 1) && !in.ts()[in.at(1)].joint()));
}

// GenBlockExpression : `async`? `gen` `move`? Block
Node* gen_block(Parser& p) {
  Node* n = p.start(NodeKind::ExprGen);
  Slot s;
  if (p.eat_keyword("async", &s)) n->slots[slot::ExprGen::async_token] = s;
  n->slots[slot::ExprGen::gen_token] = p.take();
  if (p.eat_keyword("move", &s)) n->slots[slot::ExprGen::move_token] = s;
  n->slots[slot::ExprGen::block] = Slot::of(parse_block(p));
  return p.finish(n);
}

// `builtin # offset_of(S, a)`
bool builtin_at(const Parser& p) {
  return p.peek_keyword("builtin") && p.peek_punct('#', 1) && p.peek_ident(2) &&
         p.peek_group(Delimiter::Parenthesis, 3);
}

// BuiltinExpression : `builtin` `#` IDENTIFIER `(` TokenTree* `)`   (kept as tokens)
Node* builtin(Parser& p) {
  Node* n = p.start(NodeKind::ExprBuiltin);
  n->slots[slot::ExprBuiltin::builtin_token] = p.take();
  n->slots[slot::ExprBuiltin::pound_token] = p.take();
  n->slots[slot::ExprBuiltin::name] = p.take();
  Slot group = p.take();
  n->slots[slot::ExprBuiltin::delimiter] = group;
  n->slots[slot::ExprBuiltin::tokens] = group;
  return p.finish(n);
}

// IfExpression : `if` ExpressionExceptStruct Block
//     ( `else` ( BlockExpression | IfExpression ) )?
// The condition takes `let` chains: LetExpression is an atom.
// `if` chains are built in a loop so that long `else if` chains do not
// nest the parser.
Node* if_expr(Parser& p) {
  PodArray<Node*> chain;
  for (;;) {
    Node* n = p.start(NodeKind::ExprIf);
    n->slots[slot::ExprIf::if_token] = p.take();
    n->slots[slot::ExprIf::cond] = Slot::of(parse_expr_no_struct(p));
    n->slots[slot::ExprIf::then_branch] = Slot::of(parse_block(p));
    chain.push_back(n);
    Slot else_token;
    if (!p.eat_keyword("else", &else_token)) break;
    n->slots[slot::ExprIf::else_token] = else_token;
    if (p.peek_keyword("if")) continue;
    n->slots[slot::ExprIf::else_branch] = Slot::of(parse_block_expr(p, nullptr));
    break;
  }
  for (std::size_t i = chain.size(); i-- > 0;) {
    p.finish(chain[i]);
    if (i + 1 < chain.size()) chain[i]->slots[slot::ExprIf::else_branch] = Slot::of(chain[i + 1]);
  }
  return chain.front();
}

// MatchArm : OuterAttribute* OpenPattern ( `if` Expression )?
//     ( `=>` OuterAttribute* StmtExpr `,`? | `,`? )
// The `,` after a body is needed unless the body is block-like or the arm
// is the last; an arm without `=>` (ArmWithoutBody, for a never pattern)
// ends at `,` or the end.
Node* match_arm(Parser& p) {
  Attrs attrs = parse_outer_attrs(p);
  Node* arm = p.start(NodeKind::Arm);
  arm->slots[slot::Arm::pat] =
      Slot::of(parse_open_pattern(p, kFollowFatArrow | kFollowIf | kFollowComma, true));
  Slot s;
  if (p.eat_keyword("if", &s)) {
    arm->slots[slot::Arm::if_token] = s;
    arm->slots[slot::Arm::guard] = Slot::of(parse_expr(p));
  }
  // A never pattern's arm has no body: `Err(!),`.
  if (!p.peek_op("=>") && (p.at_end() || p.peek_punct(','))) {
    Node* bare = p.start(NodeKind::ArmWithoutBody, arm->first);
    static_assert(+slot::ArmWithoutBody::pat == +slot::Arm::pat &&
                  +slot::ArmWithoutBody::guard == +slot::Arm::guard);
    for (std::uint16_t i = 0; i <= slot::Arm::guard; ++i) bare->slots[i] = arm->slots[i];
    if (p.eat_punct(',', &s)) bare->slots[slot::ArmWithoutBody::comma] = s;
    p.finish(bare);
    set_attrs(p, bare, attrs);
    return bare;
  }
  arm->slots[slot::Arm::fat_arrow_token] = p.expect_op("=>");
  Attrs body_attrs = parse_outer_attrs(p);
  bool complete = false;
  arm->slots[slot::Arm::body] = Slot::of(parse_stmt_expr(p, body_attrs, complete));
  if (p.eat_punct(',', &s)) {
    arm->slots[slot::Arm::comma] = s;
  } else if (!complete && !p.at_end()) {
    p.fail_expected("`,`");
  }
  p.finish(arm);
  set_attrs(p, arm, attrs);
  return arm;
}

// MatchExpression : `match` ExpressionExceptStruct MatchBody
Node* match_expr(Parser& p) {
  // Arms with block-like bodies (`_ => match ..`) nest without passing
  // through parse_expr_prec, so the guard stands here.
  NestingGuard guard(p);
  Node* n = p.start(NodeKind::ExprMatch);
  n->slots[slot::ExprMatch::match_token] = p.take();
  n->slots[slot::ExprMatch::expr] = Slot::of(parse_expr_no_struct(p));
  return parse_match_body(p, n);
}

// LoopExpression : LoopLabel? ( `loop` Block | `while` ExpressionExceptStruct Block
//     | `for` Pattern `in` ExpressionExceptStruct Block | Block )
// `loop`, `while`, `for` and labelled blocks, after an optional label.
Node* labelled(Parser& p, Node* label) {
  const TokenIndex first = label != nullptr ? label->first : p.pos();
  const Slot label_slot = Slot::of(label);
  Node* n;
  if (p.peek_keyword("loop")) {
    n = p.start(NodeKind::ExprLoop, first);
    n->slots[slot::ExprLoop::label] = label_slot;
    n->slots[slot::ExprLoop::loop_token] = p.take();
    n->slots[slot::ExprLoop::body] = Slot::of(parse_block(p));
  } else if (p.peek_keyword("while")) {
    n = p.start(NodeKind::ExprWhile, first);
    n->slots[slot::ExprWhile::label] = label_slot;
    n->slots[slot::ExprWhile::while_token] = p.take();
    n->slots[slot::ExprWhile::cond] = Slot::of(parse_expr_no_struct(p));
    n->slots[slot::ExprWhile::body] = Slot::of(parse_block(p));
  } else if (p.peek_keyword("for")) {
    n = p.start(NodeKind::ExprForLoop, first);
    n->slots[slot::ExprForLoop::label] = label_slot;
    n->slots[slot::ExprForLoop::for_token] = p.take();
    n->slots[slot::ExprForLoop::pat] = Slot::of(parse_pat_top(p));
    n->slots[slot::ExprForLoop::in_token] = p.expect_keyword("in");
    n->slots[slot::ExprForLoop::expr] = Slot::of(parse_expr_no_struct(p));
    n->slots[slot::ExprForLoop::body] = Slot::of(parse_block(p));
  } else if (p.peek_group(Delimiter::Brace)) {
    return parse_block_expr(p, label);
  } else {
    p.fail_expected("`loop`, `while`, `for` or a block after the label");
  }
  return p.finish(n);
}

// LoopLabel : LIFETIME `:`
Node* label(Parser& p) {
  Node* n = p.start(NodeKind::Label);
  n->slots[slot::Label::name] = Slot::of(parse_lifetime(p));
  n->slots[slot::Label::colon_token] = p.expect_punct(':');
  return p.finish(n);
}

// A keyword and a block: `unsafe { }`, `const { }`, `async move { }`, `try { }`.
// Each of these kinds has the keyword in slot 1 and the block last.
static_assert(slot::ExprUnsafe::unsafe_token == 1 && slot::ExprUnsafe::block == 2);
static_assert(slot::ExprConst::const_token == 1 && slot::ExprConst::block == 2);
static_assert(slot::ExprTryBlock::try_token == 1 && slot::ExprTryBlock::block == 2);
static_assert(slot::ExprAsync::async_token == 1 && slot::ExprAsync::block == 3);
// KeywordBlock : `unsafe` Block | `const` Block | `try` Block | `async` `move`? Block
// (the block is slot 2, or ExprAsync's own)
Node* keyword_block(Parser& p, NodeKind kind) {
  Node* n = p.start(kind);
  n->slots[1] = p.take();
  if (kind == NodeKind::ExprAsync) {
    Slot s;
    if (p.eat_keyword("move", &s)) n->slots[slot::ExprAsync::move_token] = s;
  }
  n->slots[kind == NodeKind::ExprAsync ? slot::ExprAsync::block : 2] = Slot::of(parse_block(p));
  return p.finish(n);
}

// TryBikeshedBlock : `try` `bikeshed` TypeNoBounds Block
// A try block with its type written out.
Node* try_bikeshed(Parser& p) {
  Node* n = p.start(NodeKind::ExprTryBlock);
  n->slots[slot::ExprTryBlock::try_token] = p.take();
  n->slots[slot::ExprTryBlock::bikeshed_token] = p.take();
  n->slots[slot::ExprTryBlock::ty] = Slot::of(parse_type_no_plus(p));
  n->slots[slot::ExprTryBlock::block] = Slot::of(parse_block(p));
  return p.finish(n);
}

// YeetExpression : `do` `yeet` ExprPrec(Assign)?
Node* yeet(Parser& p, Ctx ctx) {
  Node* n = p.start(NodeKind::ExprYeet);
  n->slots[slot::ExprYeet::do_token] = p.take();
  n->slots[slot::ExprYeet::yeet_token] = p.take();
  if (can_begin_expr(p, ctx)) {
    n->slots[slot::ExprYeet::expr] = Slot::of(parse_expr_prec(p, Prec::Assign, ctx));
  }
  return p.finish(n);
}

// `break`, `continue`, `return`, `yield`, `become`. The last three have the
// keyword in slot 1 and the operand in slot 2.
static_assert(slot::ExprReturn::return_token == 1 && slot::ExprReturn::expr == 2);
static_assert(slot::ExprYield::yield_token == 1 && slot::ExprYield::expr == 2);
static_assert(slot::ExprBecome::become_token == 1 && slot::ExprBecome::expr == 2);
// ContinueExpression : `continue` LIFETIME?
// BreakExpression : `break` LIFETIME? ExprPrec(Assign)?
//     (`break 'a: loop {}` breaks with a labelled loop as its value)
// ReturnExpression : `return` ExprPrec(Assign)?
// YieldExpression : `yield` ExprPrec(Assign)?
// BecomeExpression : `become` ExprPrec(Assign)
Node* jump(Parser& p, Ctx ctx) {
  if (p.peek_keyword("continue")) {
    Node* n = p.start(NodeKind::ExprContinue);
    n->slots[slot::ExprContinue::continue_token] = p.take();
    if (p.peek_lifetime()) n->slots[slot::ExprContinue::label] = Slot::of(parse_lifetime(p));
    return p.finish(n);
  }
  if (p.peek_keyword("break")) {
    Node* n = p.start(NodeKind::ExprBreak);
    n->slots[slot::ExprBreak::break_token] = p.take();
    if (p.peek_lifetime() && !at_label(p)) {
      n->slots[slot::ExprBreak::label] = Slot::of(parse_lifetime(p));
    }
    if (can_begin_expr(p, ctx)) {
      n->slots[slot::ExprBreak::expr] = Slot::of(parse_expr_prec(p, Prec::Assign, ctx));
    }
    return p.finish(n);
  }
  NodeKind kind = p.peek_keyword("return")  ? NodeKind::ExprReturn
                  : p.peek_keyword("yield") ? NodeKind::ExprYield
                                            : NodeKind::ExprBecome;
  Node* n = p.start(kind);
  n->slots[1] = p.take();
  // Only `become` needs an operand.
  if (kind == NodeKind::ExprBecome || can_begin_expr(p, ctx)) {
    n->slots[2] = Slot::of(parse_expr_prec(p, Prec::Assign, ctx));
  }
  return p.finish(n);
}

// LetExpression : `let` Pattern `=` ExprPrec(Compare)
Node* let_expr(Parser& p, Ctx ctx) {
  Node* n = p.start(NodeKind::ExprLet);
  n->slots[slot::ExprLet::let_token] = p.take();
  n->slots[slot::ExprLet::pat] = Slot::of(parse_pat_top(p));
  n->slots[slot::ExprLet::eq_token] = p.expect_punct('=');
  // The scrutinee stops before `&&` and `||`, which chain conditions.
  n->slots[slot::ExprLet::expr] = Slot::of(parse_expr_prec(p, Prec::Compare, ctx));
  return p.finish(n);
}

// KeywordAtom : `true` | `false` | IfExpression | MatchExpression | LoopExpression
//     | KeywordBlock | GenBlockExpression | BuiltinExpression | ClosureExpression
//     | ContinueExpression | BreakExpression | ReturnExpression | YieldExpression
//     | BecomeExpression | LetExpression | `_` | PathBasedExpr
Node* keyword_atom(Parser& p, Ctx ctx) {
  const bool brace_next = p.peek_group(Delimiter::Brace, 1);
  if (p.peek_keyword("true") || p.peek_keyword("false")) return lit(p);
  if (p.peek_keyword("if")) return if_expr(p);
  if (p.peek_keyword("match")) return match_expr(p);
  if (at_for_binder(p)) return closure(p, ctx);
  if (p.peek_keyword("loop") || p.peek_keyword("while") || p.peek_keyword("for")) {
    return labelled(p, nullptr);
  }
  if (p.peek_keyword("unsafe") && brace_next) return keyword_block(p, NodeKind::ExprUnsafe);
  if (p.peek_keyword("const") && brace_next) return keyword_block(p, NodeKind::ExprConst);
  if (p.peek_keyword("try") && brace_next) return keyword_block(p, NodeKind::ExprTryBlock);
  if (at_try_bikeshed(p)) return try_bikeshed(p);
  if (p.peek_keyword("do") && p.peek_keyword("yeet", 1)) return yeet(p, ctx);
  if (p.peek_keyword("async") &&
      (brace_next || (p.peek_keyword("move", 1) && p.peek_group(Delimiter::Brace, 2)))) {
    return keyword_block(p, NodeKind::ExprAsync);
  }
  if (gen_block_at(p, ctx)) return gen_block(p);
  if (builtin_at(p)) return builtin(p);
  if (p.peek_keyword("move") || use_closure_at(p, 0) ||
      ((p.peek_keyword("static") || p.peek_keyword("const") || p.peek_keyword("async")) &&
       closure_after(p, 1)) ||
      (p.peek_keyword("async") && p.peek_keyword("gen", 1) && closure_after(p, 2)))
    return closure(p, ctx);
  if (p.peek_keyword("break") || p.peek_keyword("continue") || p.peek_keyword("return") ||
      p.peek_keyword("yield") || p.peek_keyword("become"))
    return jump(p, ctx);
  if (p.peek_keyword("let")) return let_expr(p, ctx);
  if (p.peek_keyword("_")) {
    Node* n = p.start(NodeKind::ExprInfer);
    n->slots[slot::ExprInfer::underscore_token] = p.take();
    return p.finish(n);
  }
  if (p.peek_ident()) return path_based(p, ctx);
  p.fail_expected("expression");
}

}  // namespace

Node* parse_match_body(Parser& p, Node* n) {
  if (!p.peek_group(Delimiter::Brace)) p.fail_expected("`{`");
  TokenIndex group = p.bump();
  n->slots[slot::ExprMatch::brace_token] = Slot::token(group);
  Parser in = p.inside(group);
  n->slots[slot::ExprMatch::attrs] = p.list(parse_inner_attrs(in));
  SlotList arms;
  while (!in.at_end()) arms.push_back(Slot::of(match_arm(in)));
  n->slots[slot::ExprMatch::arms] = p.list(arms);
  return p.finish(n);
}

Node* parse_block_expr(Parser& p, Node* label) {
  Node* n = p.start(NodeKind::ExprBlock, label != nullptr ? label->first : p.pos());
  n->slots[slot::ExprBlock::label] = Slot::of(label);
  n->slots[slot::ExprBlock::block] = Slot::of(parse_block(p));
  return p.finish(n);
}

Node* parse_atom(Parser& p, Ctx ctx) {
  if (p.peek_group(Delimiter::None)) return none_group(p);
  const Token* t = p.peek();
  if (t == nullptr) p.fail_expected("expression");
  switch (t->kind) {
    case TokenKind::Literal: return lit(p);
    case TokenKind::Ident: return keyword_atom(p, ctx);
    case TokenKind::Group:
      switch (t->delimiter()) {
        case Delimiter::Parenthesis: return paren_or_tuple(p);
        case Delimiter::Bracket: return array(p);
        case Delimiter::Brace: return parse_block_expr(p, nullptr);
        case Delimiter::None: break;
      }
      break;
    case TokenKind::Punct:
      if (t->ch == '|') return closure(p, ctx);
      if (t->ch == '<' || p.peek_op("::")) return path_based(p, ctx);
      if (at_label(p)) return labelled(p, label(p));
      break;
  }
  p.fail_expected("expression");
}

bool at_for_binder(const Parser& p) {
  if (!p.peek_keyword("for") || !p.peek_punct('<', 1)) return false;
  if (p.peek_punct('>', 2) || p.peek_punct('#', 2) || p.peek_lifetime(2) ||
      p.peek_keyword("const", 2)) {
    return true;
  }
  if (!p.peek_ident(2)) return false;
  const TokenIndex after = p.at(3);
  if (after >= p.end()) return false;
  const Token& t = p.ts()[after];
  return t.is_punct('>') || t.is_punct(',') || t.is_punct('=') || (t.is_punct(':') && !t.joint());
}

bool at_try_bikeshed(const Parser& p) {
  return p.peek_keyword("try") && p.peek_keyword("bikeshed", 1);
}

bool at_label(const Parser& p) {
  if (!p.peek_lifetime() || !p.peek_punct(':', 2)) return false;
  return !p.ts()[p.at(2)].joint();
}

bool can_begin_expr(const Parser& p, Ctx ctx) {
  if (p.peek_group(Delimiter::None)) return true;
  const Token* t = p.peek();
  if (t == nullptr) return false;
  switch (t->kind) {
    case TokenKind::Literal: return true;
    case TokenKind::Group: return !(ctx.no_struct && t->delimiter() == Delimiter::Brace);
    case TokenKind::Punct:
      switch (t->ch) {
        case '-':
        case '!':
        case '*':
        case '&':
        case '|':
        case '<':
        case '#': return true;
        case '.': return p.peek_op("..");
        case ':': return p.peek_op("::");
        case '\'': return p.peek_lifetime();
        default: return false;
      }
    case TokenKind::Ident: {
      if (p.peek_ident() || use_closure_at(p, 0)) return true;
      static constexpr std::string_view kStarters[] = {
          "true",   "false",  "if",   "match",  "loop",   "while", "for",
          "unsafe", "const",  "move", "static", "return", "break", "continue",
          "yield",  "become", "let",  "_",      "do"};
      for (std::string_view kw : kStarters) {
        if (p.peek_keyword(kw)) return true;
      }
      return false;
    }
  }
  return false;
}

}  // namespace purgify::syntax::exprs

PURGIFY_COLD_END
