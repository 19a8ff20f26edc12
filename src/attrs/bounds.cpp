#include "attrs/bounds.hpp"

#include <utility>

#include "base/cold_code.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/lex/literal.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/tree.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::attrs {

bool parse_bounds(std::string_view literal_text, syntax::SpanId span, Bounds& out,
                  std::string& message) {
  syntax::StringLiteral lit;
  if (!syntax::read_string_literal(literal_text, lit)) {
    message = "expected string literal";
    return false;
  }

  Bounds bounds;
  syntax::LexError lex_error;
  if (!syntax::lex_detached(lit.value, bounds.tokens, lex_error)) {
    message = lex_error.message.empty() ? "cannot parse string into token stream"
                                        : std::move(lex_error.message);
    return false;
  }
  syntax::respan(bounds.tokens, span);

  {
    syntax::Tree tree(bounds.tokens);
    syntax::PredicateList list;
    syntax::ParseError error;
    if (!syntax::parse_predicate_list(tree, list, error)) {
      message = error.messages.empty() ? "cannot parse bounds" : error.first();
      return false;
    }
    for (const syntax::Node* p : list.predicates) bounds.predicates.push_back({p->first, p->last});
    bounds.trailing_comma = list.trailing_comma;
  }

  // Only a list that parsed gets its suffix tested, so a fault in the
  // contents is reported first.
  if (!lit.suffix.empty()) {
    message = "unexpected suffix `" + lit.suffix + "` on string literal";
    return false;
  }
  out = std::move(bounds);
  return true;
}

}  // namespace purgify::attrs

PURGIFY_COLD_END
