// The verbatim fallback of the open-ended positions.
//
// The derives read a type definition's names, attributes, generics, where
// clause and field types. Some positions hold syntax that no expansion looks
// into: an array length, an enum discriminant, a field's default value, a
// const generic argument or default (and an associated const's value) are
// expressions that are never copied on their own (a copied type or bound
// copies them inside its token range), and bound inference finds nothing in
// them that it needs (a type parameter cannot stand in a const expression).
// There only the extent of the tokens matters (for a const argument, the
// block that holds it). Where the parser does not know a form (syntax newer
// than this grammar), the position keeps an Expr::Verbatim of its token
// trees up to the delimiter that ends it, instead of failing the derive.
// Types, bounds and where predicates have no fallback: bound inference
// walks field types, and a predicate's extent needs its grammar.
//
// Items inside blocks have the same treatment in parse_stmts.cpp: they are
// always kept as their tokens, found by their keywords and modifiers.
//
// The fallback never hides the nesting limit, and an empty position stays
// the error it was ("expected expression").
//
// The rules of the functions that parse_internal.hpp declares stand there.
#include <cstddef>

#include "base/cold_code.hpp"
#include "syntax/parse/parse_internal.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::syntax {

namespace {

// Index just past the token trees of the position that starts at `first`.
TokenIndex position_end(const Parser& p, TokenIndex first, OpenEnd end) {
  Parser scan = p;
  scan.reset(first);
  while (!scan.at_end() && !(end == OpenEnd::Comma && scan.peek_punct(','))) scan.bump_group();
  return scan.pos();
}

// True when the cursor stands where the position ends.
bool at_position_end(const Parser& p, OpenEnd end) {
  return p.at_end() || (end == OpenEnd::Comma && p.peek_punct(','));
}

// Verbatim : TokenTree*   (up to the token index `stop`)
Node* verbatim(Parser& p, TokenIndex stop) {
  Node* n = p.start(NodeKind::ExprVerbatim);
  SlotList tokens;
  while (p.pos() < stop) tokens.push_back(Slot::token(p.bump_group()));
  n->slots[slot::ExprVerbatim::attrs] = p.list({});
  n->slots[slot::ExprVerbatim::tokens] = p.list(tokens);
  return p.finish(n);
}

}  // namespace

Node* parse_open_expr(Parser& p, OpenEnd end) {
  const TokenIndex first = p.pos();
  ParseState& state = p.state();
  const std::size_t messages = state.error->messages.size();
  try {
    Node* n = parse_expr(p);
    if (at_position_end(p, end)) return n;
  } catch (const ParseFailure&) {
    if (state.too_deep) throw;
    const TokenIndex stop = position_end(p, first, end);
    if (stop == first) throw;
    state.error->messages.resize(messages);
    p.reset(first);
    return verbatim(p, stop);
  }
  const TokenIndex stop = position_end(p, first, end);
  p.reset(first);
  return verbatim(p, stop);
}

}  // namespace purgify::syntax

PURGIFY_COLD_END
