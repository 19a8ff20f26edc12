// Whole streams parsed as one type or one expression, for the tests and
// the fuzz targets: the derive parses these only inside an item.
#include "tools/parse_streams.hpp"

#include "syntax/parse/parse_internal.hpp"

namespace purgify::syntax {

// Type, then the end of the stream.
bool parse_type_stream(Tree& tree, const Node*& out, Error& err) {
  out = nullptr;
  const Node* node = nullptr;
  bool ok = run_parser(tree, err, [&](Parser& p) {
    node = parse_type(p);
    p.expect_end();
  });
  if (ok) out = node;
  return ok;
}

// Expression, then the end of the stream.
bool parse_expr_stream(Tree& tree, const Node*& out, Error& err) {
  out = nullptr;
  const Node* node = nullptr;
  bool ok = run_parser(tree, err, [&](Parser& p) {
    node = parse_expr(p);
    p.expect_end();
  });
  if (ok) out = node;
  return ok;
}

}  // namespace purgify::syntax
