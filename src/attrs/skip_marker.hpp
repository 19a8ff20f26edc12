// The skip marker: the bare `skip` inside `#[purgify(...)]` on a field or an
// enum variant.
#pragma once

#include "syntax/parse/parser.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

// True when the attribute list (a list slot of Attribute nodes of `input`)
// carries the bare `skip` inside `#[purgify(...)]`. Stops on a second marker
// or an unparsable argument list.
bool attr_skip(const syntax::DeriveInput& input, const syntax::Slot& attrs);

}  // namespace purgify::attrs
