// The skip marker: the bare `skip` inside `#[purgify(...)]` on a field or an
// enum variant, and the skip test of one attribute list, which refuses
// every other item that may not stand there.
#pragma once

#include "attrs/option_table.hpp"
#include "attrs/purgify_args.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

// Whether a list carries the marker so far, and where.
struct SkipMark {
  bool marked = false;
  syntax::SpanId span{};  // of the marker
};

// The skip test of the items that `args` last read, from a list standing
// at `place`: `mark` after them. Stops on a second marker, `skip` in another
// form, an option that may not stand there and a word that is no option.
void add_skip_items(const PurgifyArgs& args, Place place, SkipMark& mark);

}  // namespace purgify::attrs
