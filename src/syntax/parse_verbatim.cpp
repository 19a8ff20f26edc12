// The verbatim fallback of the open-ended positions.
//
// The derives read a type definition's names, attributes, generics, where
// clause and field types. Some positions hold syntax that no expansion looks
// into: an array length, an enum discriminant, a field's default value and
// a const generic argument or default are expressions that are never copied
// on their own (a copied type or bound copies them inside its token range),
// and bound inference finds nothing in them that it needs (a type parameter
// cannot stand in a const expression). There only the extent of the tokens
// matters. Where the expression parser does not know a form (syntax newer
// than this grammar), the position keeps an Expr::Verbatim of its token
// trees up to the delimiter that ends it, instead of failing the derive.
//
// Items inside blocks have the same treatment in parse_stmts.cpp: they are
// always kept as their tokens, found by their keywords and modifiers.
//
// The fallback never hides the nesting limit, and an empty position stays
// the error it was ("expected expression").
#include <cstddef>

#include "syntax/parse_internal.hpp"

namespace purgify::syntax {

namespace {

// Index just past the token trees of the position that starts at `first`.
std::uint32_t position_end(const Parser& p, std::uint32_t first, OpenEnd end) {
  Parser scan = p;
  scan.reset(first);
  bool after_arrow_mark = false;  // a joint `-` or `=`: the `>` is part of `->`, `=>`
  while (!scan.at_end()) {
    const Token& t = *scan.peek();
    if (end != OpenEnd::Group && t.is_punct(',')) break;
    if (end == OpenEnd::GenericArg && t.is_punct('>') && !after_arrow_mark) break;
    after_arrow_mark = t.joint() && (t.ch == '-' || t.ch == '=');
    scan.bump();
  }
  return scan.pos();
}

// True when the cursor stands where the position ends.
bool at_position_end(const Parser& p, OpenEnd end) {
  switch (end) {
    case OpenEnd::Group: return p.at_end();
    case OpenEnd::Comma: return p.at_end() || p.peek_punct(',');
    case OpenEnd::GenericArg: return p.at_end() || p.peek_punct(',') || p.peek_punct('>');
  }
  return false;
}

Node* verbatim(Parser& p, std::uint32_t stop) {
  Node* n = p.start(NodeKind::ExprVerbatim);
  SlotList tokens;
  while (p.pos() < stop) tokens.push_back(p.take());
  n->slots[slot::ExprVerbatim::attrs] = p.list({});
  n->slots[slot::ExprVerbatim::tokens] = p.list(tokens);
  return p.finish(n);
}

}  // namespace

Node* parse_open(Parser& p, OpenEnd end, Node* (*parse)(Parser&), bool whole) {
  const std::uint32_t first = p.pos();
  ParseState& state = p.state();
  const std::size_t messages = state.error->messages.size();
  try {
    Node* n = parse(p);
    if (!whole || at_position_end(p, end)) return n;
  } catch (const ParseFailure&) {
    if (state.too_deep) throw;
    // Only a form that fails at its first token is unknown here (`whole`
    // off): later failures are errors in a form the parser knows.
    if (!whole && state.fail_at != first) throw;
    const std::uint32_t stop = position_end(p, first, end);
    if (stop == first) throw;
    state.error->messages.resize(messages);
    p.reset(first);
    return verbatim(p, stop);
  }
  const std::uint32_t stop = position_end(p, first, end);
  p.reset(first);
  return verbatim(p, stop);
}

Node* parse_open_expr(Parser& p, OpenEnd end) { return parse_open(p, end, parse_expr, true); }

}  // namespace purgify::syntax
