// The fields of a struct or variant, whatever their shape.
#pragma once

#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

// The field list of a Fields::Named / Fields::Unnamed node; an empty slot for
// a unit (or no node).
inline syntax::Slot field_list(const syntax::Node* fields) {
  if (fields == nullptr) return syntax::Slot();
  switch (fields->kind) {
    case syntax::NodeKind::FieldsNamed: return fields->list(syntax::slot::FieldsNamed::named);
    case syntax::NodeKind::FieldsUnnamed: return fields->list(syntax::slot::FieldsUnnamed::unnamed);
    default: return syntax::Slot();
  }
}

}  // namespace purgify::attrs
