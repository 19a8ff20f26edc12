// The options of `#[purgify(...)]` as a table (options.def): the word of
// each, where it may stand, its form and the messages of its misuse.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

// Where an attribute list stands.
enum class Place : std::uint8_t {
  Type = 1,         // the type definition itself
  StructField = 2,  // a field of a struct
  EnumField = 4,    // a field of an enum variant
  Variant = 8,      // an enum variant
};

// Sets of places, for the table's `places` column.
inline constexpr std::uint8_t kOnType = 1;
inline constexpr std::uint8_t kOnField = 2 | 4;
inline constexpr std::uint8_t kOnVariant = 8;

// The place of a list given by what it belongs to: a field (of `variant`
// when that is set), a variant, or the type when both are null.
Place place_of(const syntax::Node* variant, const syntax::Node* field);

// The one form an option takes.
enum class Form : std::uint8_t {
  Bare,         // the word alone: `skip`
  StringValue,  // `word = "..."`, one string literal
};

enum class OptionName : std::uint8_t {
#define PURGIFY_OPTION(name, ...) name,
#include "attrs/options.def"
#undef PURGIFY_OPTION
};

struct OptionRow {
  OptionName name;
  std::string_view word;
  std::uint8_t places;
  Form form;
  const char* duplicate;
  const char* on_type;  // null where the option may stand
  const char* on_field;
  const char* on_variant;
  const char* malformed;

  constexpr bool allowed(Place p) const { return (places & static_cast<std::uint8_t>(p)) != 0; }
};

const OptionRow& option_row(OptionName name);

// The row of the option that `path` names (the single identifier of its
// word), or null.
const OptionRow* find_option(const syntax::TokenStream& ts, const syntax::Node* path);

// The path of a meta item, whatever its form.
const syntax::Node* meta_path(const syntax::Node* item);

// The span of a node's first token: where a stop about it stands.
inline syntax::SpanId span_of(const syntax::TokenStream& ts, const syntax::Node* node) {
  return ts[node->first].span;
}

// The stops of misuse, at the item's span: the option where it may not
// stand, in a form it does not take, given twice; and a word that is no
// option (shown by the dump of its path, and at it).
[[noreturn]] void stop_misplaced(const OptionRow& row, Place place, syntax::SpanId item);
[[noreturn]] void stop_malformed(const OptionRow& row, syntax::SpanId item);
[[noreturn]] void stop_duplicate(const OptionRow& row, syntax::SpanId item);
[[noreturn]] void stop_unknown(const syntax::Tree& tree, const syntax::Node* path);

}  // namespace purgify::attrs
