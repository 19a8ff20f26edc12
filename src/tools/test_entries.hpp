// Single steps of the options walk and of the expansions, each on its own:
// what the tests call, which the derive reaches only as parts of the whole.
#pragma once

#include <cstddef>

#include "attrs/option_table.hpp"
#include "attrs/purgify_attrs.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

// PurgifyAttrs::parse with a record of its own.
PurgifyAttrs parse_options(const syntax::DeriveInput& input);

// One attribute of the definition (`variant` and `field` both null), of a
// variant (`variant` set) or of a field (`field` set; `variant` too when the
// field belongs to an enum variant). Attributes other than `#[purgify(...)]`
// pass silently.
void parse_attr(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const syntax::Node* attr,
                const syntax::Node* variant, const syntax::Node* field);

// The skip test of one list of `input`, with a parser of its own, at its
// first fault: the items' (add_skip_items), or arguments that do not parse
// (shown by the attribute's content).
bool attr_skip(const syntax::DeriveInput& input, const syntax::Slot& attrs, Place place);

}  // namespace purgify::attrs

namespace purgify::expand {

// The body of both derives as a stream of its own. Takes over `method`.
syntax::TokenStream generate_fields(const syntax::DeriveInput& input, syntax::TokenStream method);

// The name a field is bound to in a pattern, as a stream of one identifier.
syntax::TokenStream field_ident(std::size_t index, const syntax::DeriveInput& input,
                                const syntax::Node* field);

// `#[doc(hidden)] impl ... ::purgify::PurgifyOnDrop for NAME ... {}` alone.
syntax::TokenStream impl_purgify_on_drop(const syntax::DeriveInput& input);

}  // namespace purgify::expand
