// Placeholder expression parser: takes token trees up to a top-level `,`, `;`
// or `>` and keeps them unclassified.
#include "syntax/parse_internal.hpp"

namespace purgify::syntax {

Node* parse_expr(Parser& p) {
  Node* n = p.start(NodeKind::ExprVerbatim);
  std::vector<Slot> toks;
  while (!p.at_end() && !p.peek_punct(',') && !p.peek_punct(';') && !p.peek_punct('>')) {
    toks.push_back(p.take());
  }
  if (toks.empty()) p.fail_expected("expression");
  n->slots[slot::ExprVerbatim::tokens] = p.list(toks);
  return p.finish(n);
}

Node* parse_expr_no_struct(Parser& p) { return parse_expr(p); }

Node* parse_block(Parser& p) {
  Node* n = p.start(NodeKind::ExprVerbatim);
  std::vector<Slot> toks{p.expect_group(Delimiter::Brace)};
  n->slots[slot::ExprVerbatim::tokens] = p.list(toks);
  return p.finish(n);
}

Node* parse_pattern(Parser& p) { return parse_expr(p); }

}  // namespace purgify::syntax
