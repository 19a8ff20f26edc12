// Whole streams parsed as one type or one expression, for the tests and
// the fuzz targets: the derive parses these only inside an item.
#include "tools/parse_streams.hpp"

#include "syntax/parse/parse_internal.hpp"

namespace purgify::syntax {

namespace {

// `rule`, then the end of the stream.
bool parse_whole(Tree& tree, Node* (*rule)(Parser&), const Node*& out, Error& err) {
  out = nullptr;
  const Node* node = nullptr;
  bool ok = run_parser(tree, err, [&](Parser& p) {
    node = rule(p);
    p.expect_end();
  });
  if (ok) out = node;
  return ok;
}

}  // namespace

bool parse_type_stream(Tree& tree, const Node*& out, Error& err) {
  return parse_whole(tree, parse_type, out, err);
}

bool parse_expr_stream(Tree& tree, const Node*& out, Error& err) {
  return parse_whole(tree, parse_expr, out, err);
}

}  // namespace purgify::syntax
