// The options of `#[purgify(...)]` on one type definition.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "attrs/attr_walk.hpp"
#include "attrs/bound_accumulator.hpp"
#include "attrs/bounds.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

struct PurgifyAttrs {
  bool drop_flag = false;              // `drop` on the type: also generate `Drop`
  std::optional<Bounds> user_bounds;   // `bound = "..."` on the type
  std::vector<Ident> inferred_params;  // type parameters the unskipped fields use
  std::uint8_t options_read = 0;       // a bit per OptionName read so far

  // Reads every option of the definition in source order and infers the
  // used type parameters. Stops the expansion on any misuse and on a union.
  // `record` keeps what every field's and variant's list comes to for the
  // body, so that no list is read twice.
  static PurgifyAttrs parse(const syntax::DeriveInput& input, AttrRecord& record);
};

// One meta item from inside `#[purgify(...)]`.
void parse_meta(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const syntax::Node* item,
                const syntax::Node* variant, const syntax::Node* field);

}  // namespace purgify::attrs
