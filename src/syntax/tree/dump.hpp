// Debug dump: the structured diagnostic rendering of a node, as used in
// messages. `Kind { slot: value, ... }`, optional slots as `Some(...)` /
// `None`, lists as `[a, b]`, marks by name (`Pound`, `Colon`, `PathSep`),
// keywords capitalised (`Union`), identifiers as `Ident(name)`, literals by
// their source text, groups by delimiter (`Paren`, `Brace`, `Bracket`).
#pragma once

#include <string>

#include "syntax/tree/tree.hpp"

namespace purgify::syntax {

std::string debug_dump(const Tree& tree, const Node* node);
void debug_dump(const Tree& tree, const Node* node, std::string& out);

}  // namespace purgify::syntax
