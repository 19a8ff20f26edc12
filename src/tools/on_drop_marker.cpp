/*
 * Splits the input's generics, then appends the marker impl to a fresh stream returned by value.
 */
#include "tools/on_drop_marker.hpp"

#include "expand/generics.hpp"
#include "expand/on_drop.hpp"

namespace purgify::expand {

syntax::TokenStream impl_purgify_on_drop(const syntax::DeriveInput& input) {
  syntax::TokenStream out;
  append_on_drop_marker(out, input, split_generics(input));
  return out;
}

}  // namespace purgify::expand
