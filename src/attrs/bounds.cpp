/*
 * Turns the source text of a string literal into tokens and the token ranges of its predicates.
 * The text is unquoted, lexed, given the literal's span and parsed, and the first step to fail
 * sets the message and returns false. `out` is assigned only at the end, so a failure leaves it
 * untouched.
 */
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
                  syntax::Error& err) {
  syntax::StringLiteral lit;
  if (!syntax::read_string_literal(literal_text, lit)) {
    err.message = "expected string literal";
    return false;
  }

  Bounds bounds;
  syntax::Error lex_error;
  if (!syntax::lex_detached(lit.value, bounds.tokens, lex_error)) {
    err.message = lex_error.message.empty() ? "cannot parse string into token stream"
                                            : std::move(lex_error.message);
    return false;
  }
  syntax::respan(bounds.tokens, span);

  {
    // The tree lasts for this block only, so predicates are kept as token indices, not nodes. `T:
    // A, U: B` gives two ranges, with the comma in neither.
    syntax::Tree tree(bounds.tokens);
    syntax::PredicateList list;
    syntax::Error error;
    if (!syntax::parse_predicate_list(tree, list, error)) {
      err.message = error.message.empty() ? "cannot parse bounds" : std::move(error.message);
      return false;
    }
    for (const syntax::Node* p : list.predicates) bounds.predicates.push_back({p->first, p->last});
    bounds.trailing_comma = list.trailing_comma;
  }

  // Only a list that parsed gets its suffix tested, so a fault in the
  // contents is reported first.
  if (!lit.suffix.empty()) {
    err.message = "unexpected suffix `" + lit.suffix + "` on string literal";
    return false;
  }
  out = std::move(bounds);
  return true;
}

}  // namespace purgify::attrs

PURGIFY_COLD_END
