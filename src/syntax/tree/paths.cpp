/*
 * Compares a path node with a plain word, ruling it out by shape before looking at any text.
 */
#include "syntax/tree/paths.hpp"

namespace purgify::syntax {

bool path_is_ident(const TokenStream& ts, const Node* path, std::string_view word) {
  if (path == nullptr || path->has(slot::Path::leading_colon)) return false;
  const Slot& segments = path->list(slot::Path::segments);
  // Testing the count first keeps items[0] from being read on an empty list.
  if (segments.count != 1 || !segments.items[0].is_node()) return false;
  const Node* segment = segments.items[0].node;
  return !segment->has(slot::PathSegment::arguments) &&
         ts.is_ident(segment->token(slot::PathSegment::ident), word);
}

}  // namespace purgify::syntax
