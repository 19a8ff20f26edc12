// The field-wiping body shared by both derives.
#pragma once

#include <cstddef>

#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {
class AttrRecord;
}  // namespace purgify::attrs

namespace purgify::expand {

// Appends `match self { ARMS _ => {} }`, calling METHOD on every field that
// does not carry `#[purgify(skip)]`, as `record` has the lists of fields and
// variants. Stops on a union, and with the fault of a list that the body
// asks about (a doubled marker, an unparsable `#[purgify(...)]`, misuse).
void append_fields(syntax::TokenStream& out, const syntax::DeriveInput& input,
                   const syntax::TokenStream& method, const attrs::AttrRecord& record);

// The name a field is bound to in a pattern: `__purgify_field_<index>`, with
// the span of the field's name, or the call-site span for a tuple field.
void append_field_ident(syntax::TokenStream& out, std::size_t index,
                        const syntax::DeriveInput& input, const syntax::Node* field);

}  // namespace purgify::expand
