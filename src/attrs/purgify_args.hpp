// The arguments of `#[purgify(...)]` attributes, parsed as meta items into a
// tree of their own: the derive input is read, never written to.
#pragma once

#include <cstdint>
#include <vector>

#include "syntax/parse/parser.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

class PurgifyArgs {
 public:
  explicit PurgifyArgs(const syntax::TokenStream& stream) : tree_(stream) {}

  enum class Read : std::uint8_t {
    Other,       // not `#[purgify(...)]`: `#[purgify]`, `#[purgify = ...]`, `#[a::purgify(...)]`
    Items,       // items() holds its meta items
    Unparsable,  // its arguments are not meta items separated by commas
  };
  // Reads one attribute of the stream's tree. Any delimiter of the list is
  // accepted. items() and the message of stop_unparsable() are those of the
  // last read.
  Read read(const syntax::Node* attr);
  const std::vector<const syntax::Node*>& items() const { return items_; }
  const syntax::Tree& tree() const { return tree_; }

  // "error parsing attribute: ..." for the last read attribute `attr`,
  // showing all of it or only its content; it stands at the attribute.
  enum class Shown : std::uint8_t { Attribute, Content };
  [[noreturn]] void stop_unparsable(const syntax::Node* attr, Shown shown) const;

 private:
  syntax::Tree tree_;
  std::vector<const syntax::Node*> items_;
  syntax::Error error_;
};

}  // namespace purgify::attrs
