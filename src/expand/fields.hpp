// The field-wiping body shared by both derives.
#pragma once

#include <cstddef>

#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {
class SkipMarkers;
}  // namespace purgify::attrs

namespace purgify::expand {

// Appends `match self { ARMS _ => {} }`, calling METHOD on every field that
// does not carry `#[purgify(skip)]`. Stops on a union, a doubled skip marker
// or an unparsable `#[purgify(...)]`.
void append_fields(syntax::TokenStream& out, const syntax::DeriveInput& input,
                   const syntax::TokenStream& method);
// The same with the skip markers that the options walk recorded.
void append_fields(syntax::TokenStream& out, const syntax::DeriveInput& input,
                   const syntax::TokenStream& method, attrs::SkipMarkers& markers);
// The same as a stream of its own. Takes over `method`.
syntax::TokenStream generate_fields(const syntax::DeriveInput& input, syntax::TokenStream method);

// The name a field is bound to in a pattern: its own name (same span), or
// `__purgify_field_<index>` with the call-site span.
void append_field_ident(syntax::TokenStream& out, std::size_t index,
                        const syntax::DeriveInput& input, const syntax::Node* field);
// The same as a stream of one identifier.
syntax::TokenStream field_ident(std::size_t index, const syntax::DeriveInput& input,
                                const syntax::Node* field);

}  // namespace purgify::expand
