// Shared pieces of the expression, pattern and statement parsers
// (parse_exprs.cpp, parse_expr_atoms.cpp, parse_patterns.cpp, parse_stmts.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "syntax/parse/parse_internal.hpp"

namespace purgify::syntax::exprs {

// Binding strength of binary operators, weakest first.
enum class Prec : std::uint8_t {
  Assign,  // `=` `+=` ...: right-associative
  Range,   // `..` `..=`: not associative
  Or,
  And,
  Compare,  // not associative
  BitOr,
  BitXor,
  BitAnd,
  Shift,
  Sum,
  Product,
  Cast,
};

inline Prec next_prec(Prec p) { return static_cast<Prec>(static_cast<int>(p) + 1); }

// Where an expression stands.
struct Ctx {
  bool no_struct = false;  // `if`/`while`/`match` heads: `S { }` is not a literal
};

// Outer attributes parsed before the expression they belong to.
using Attrs = SlotList;

// Stores attributes in slot 0 of an Expr or Pat node and widens its range.
void set_attrs(Parser& p, Node* n, const Attrs& attrs);

// ExprPrec(min) : OuterAttribute* ( RangeToExpr | UnaryExpr ) ExprRest(min)
// The RangeToExpr only where `min` admits ranges.
// An expression whose binary operators bind at least as tightly as `min`.
// `attrs` (may be null) go to the leftmost operand.
Node* parse_expr_prec(Parser& p, Prec min, Ctx ctx, const Attrs* attrs = nullptr);
// ExprRest(min) : ( `as` TypeNoBounds | ( `..` | `..=` ) ExprPrec(Or)?
//     | ( `=` | CompoundAssignOp ) ExprPrec(Assign) | BinOp ExprPrec(next) )*
// Each operator taken binds at least as tightly as `min`; BinOp is any other
// BinaryOperator, its right operand one level tighter (`next`). `a == b == c`
// fails (comparisons do not chain); a second range operator is left to the
// caller; `..=` needs its end.
// Continues after an already parsed operand `lhs` with binary operators of at
// least `min`.
Node* parse_expr_rest(Parser& p, Node* lhs, Prec min, Ctx ctx);
// RangeToExpr : `..` ExprPrec(Or)? | `..=` ExprPrec(Or)
// `..`, `..=` with an optional end, at the cursor.
Node* parse_prefix_range(Parser& p, Ctx ctx);
// Postfix : PostfixOp*
// PostfixOp : `?` | DotSuffix | `(` CallParams `)` | `[` Expression `]`
// Postfix operators (`?`, `.f`, `.m()`, `.await`, calls, indexing) after `e`.
Node* parse_postfix(Parser& p, Node* e);
// UnaryExpr : OuterAttribute* ( ( `-` | `!` | `*` ) UnaryExpr
//     | ( `&` | `&&` ) `raw` ( `const` | `mut` ) UnaryExpr
//     | ( `&` | `&&` ) ( `pin` ( `mut` | `const` ) | `mut` )? ( RangeToExpr | UnaryExpr )
//     | Atom PostfixOp* )
// `&&` is two borrows, the `raw` or `mut` going with the inner one.
// An operand: prefix operators, then an atom with its postfix operators.
Node* parse_unary(Parser& p, Ctx ctx, const Attrs* attrs);

// Atom : LiteralExpression | GroupedExpression | TupleExpression | ArrayExpression
//      | BlockExpression | an invisible group holding an Expression
//      | ClosureExpression | PathBasedExpr | LoopExpression (from a LoopLabel)
//      | KeywordAtom (parse_expr_atoms.cpp)
// An atom. Postfix operators may follow any atom: after `break`, `return`
// or a closure with a block body they apply to that expression.
Node* parse_atom(Parser& p, Ctx ctx);
// `for<...>` at the cursor starts generic parameters (a closure binder),
// not a qualified path (`for <T as Tr>::C in x`).
bool at_for_binder(const Parser& p);
// `try bikeshed` (a try block with its type).
bool at_try_bikeshed(const Parser& p);
// `'a:` (a label; `'a ::x` is not one).
bool at_label(const Parser& p);
// True when the cursor can start an expression (optional operands).
bool can_begin_expr(const Parser& p, Ctx ctx);
// True when the cursor starts an expression that ends a statement without
// `;` (`if`, `match`, blocks, loops).
bool at_block_like(const Parser& p);

// StmtExpr : ExpressionWithBlock ( ( `?` | DotSuffix ) PostfixOp* ExprRest(Assign) )?
//          | ExprPrec(Assign)
// ExpressionWithBlock : Block | IfExpression | MatchExpression | LoopExpression
//     | ( `unsafe` | `const` | `try` ) Block | TryBikeshedBlock
//     | Path(Expr) `!` `{` TokenTree* `}`
// A postfix match (`x.match { }`) ends the statement as a match does.
// An expression in statement position or as a match arm's body. `complete`
// is set when it is block-like and was not continued, so no `;` or `,` is
// needed after it.
Node* parse_stmt_expr(Parser& p, const Attrs& attrs, bool& complete);
// MatchBody : `{` InnerAttribute* MatchArm* `}`
// The arms of the Expr::Match `n` (its scrutinee already parsed); returns
// `n`, finished.
Node* parse_match_body(Parser& p, Node* n);
// BlockExpression : LoopLabel? Block   (the label parsed by the caller)
// `{ ... }` as an Expr::Block; `label` may be null.
Node* parse_block_expr(Parser& p, Node* label);

// CallParams : ( Expression `,` )* Expression?
// Comma-separated expressions filling the parser (a group's contents); a
// trailing comma is allowed.
SlotList parse_expr_list(Parser& p);

// PatternNoTopAlt : BoundPattern (from LITERAL or `-` LITERAL) | KeywordPattern
//     | GroupedPattern | TuplePattern | `[` PatternList `]` | ReferencePattern | `!`
//     | PathBasedPattern (from `<` or `::`) | RangePattern | RestPattern
//     | an invisible group holding a Pattern   (parse_patterns.cpp)
// RestPattern : `..`   (before a RangePatternBound it starts a RangePattern)
// A pattern without top-level `|` (closure parameters).
Node* parse_pat_no_top_alt(Parser& p);
// Pattern : `|`? PatternNoTopAlt ( `|` PatternNoTopAlt )*   (not `||` or `|=`)
// A pattern with top-level alternatives and an optional leading `|`.
Node* parse_pat_top(Parser& p);

}  // namespace purgify::syntax::exprs
