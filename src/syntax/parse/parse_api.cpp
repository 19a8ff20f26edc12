// The public parse functions: each runs one parser over a whole stream (or a
// group's contents) and turns a failure into an Error.
#include <utility>

#include "syntax/parse/parse_internal.hpp"

namespace purgify::syntax {

// DeriveInput, then the end of the stream.
bool parse_derive_input(TokenStream tokens, DeriveInput& out, Error& err) {
  out = DeriveInput();
  out.tokens = new TokenStream(std::move(tokens));
  out.tree = new Tree(*out.tokens);
  const Node* root = nullptr;
  bool ok = run_parser(*out.tree, err, [&](Parser& p) {
    root = parse_derive_input_item(p);
    p.expect_end();
  });
  if (ok) out.root = root;
  return ok;
}

// MetaList : ( MetaItem `,` )* MetaItem?   (the contents of `group`)
bool parse_meta_list(Tree& tree, TokenIndex group, std::vector<const Node*>& items, Error& err) {
  items.clear();
  bool ok = run_parser(tree, err, [&](Parser& top) {
    Parser p = top.inside(group);
    while (!p.at_end()) {
      items.push_back(parse_meta(p));
      if (p.at_end()) break;
      p.expect_punct(',');
    }
  });
  if (!ok) items.clear();
  return ok;
}

// PredicateList : ( WhereClauseItem `,` )* WhereClauseItem?   (plain predicates:
//     no attributes, no EqPredicate)
bool parse_predicate_list(Tree& tree, PredicateList& out, Error& err) {
  out.predicates.clear();
  out.trailing_comma = false;
  bool ok = run_parser(tree, err, [&](Parser& p) {
    while (!p.at_end()) {
      out.predicates.push_back(parse_where_predicate(p, false));
      if (p.at_end()) break;
      p.expect_punct(',');
      out.trailing_comma = p.at_end();
    }
  });
  if (!ok) out = PredicateList{};
  return ok;
}

}  // namespace purgify::syntax
