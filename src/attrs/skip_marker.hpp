// The skip marker: the bare `skip` inside `#[purgify(...)]` on a field or an
// enum variant, and which fields and variants of one definition carry it.
#pragma once

#include <cstdint>
#include <vector>

#include "attrs/purgify_args.hpp"
#include "base/pod_array.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

// The skip markers of one attribute list, counted in order.
enum class SkipMark : std::uint8_t { None, Marked, Doubled };

// `mark` after the meta items of one `#[purgify(...)]` attribute. Other
// items (`skip = 1`, `skip(x)`, `drop`) are no marker.
SkipMark add_skip_markers(const syntax::TokenStream& ts,
                          const std::vector<const syntax::Node*>& items, SkipMark mark);

// Which fields and variants of one definition carry the marker, each
// attribute list read once. The options walk (PurgifyAttrs::parse) reads
// every list and records what it found for the body; without it, the body
// reads each list when it asks about it, which it does once.
class SkipMarkers {
 public:
  explicit SkipMarkers(const syntax::DeriveInput& input) : args_(input.stream()) {}

  // The parser of every `#[purgify(...)]` list of the definition.
  PurgifyArgs& args() { return args_; }

  // For the options walk, in source order: a field's markers (a second one
  // stops here), a variant's (the body stops on a second one), and that the
  // walk has read them all.
  void record_field(const syntax::Node* field, SkipMark mark);
  void record_variant(const syntax::Node* variant, SkipMark mark);
  void recorded_all() { complete_ = true; }

  // True when the field carries the marker. Stops on a second marker or
  // arguments that do not parse.
  bool field_skipped(const syntax::Node* field);
  // The same for a variant, whose fields may not carry it as well: a skipped
  // variant is never wiped.
  bool variant_skipped(const syntax::Node* variant);

 private:
  struct Marked {
    syntax::TokenIndex owner;  // first token of the field or variant
    SkipMark mark;
  };
  void record(const syntax::Node* owner, SkipMark mark);
  bool skipped(const syntax::Node* owner, const syntax::Slot& attrs);

  PurgifyArgs args_;
  PodArray<Marked> marked_;  // the recorded lists with a marker, in source order
  bool complete_ = false;
};

// The skip test of one attribute list of `input`: true when it carries the
// marker. Stops on a second marker or arguments that do not parse.
bool attr_skip(const syntax::DeriveInput& input, const syntax::Slot& attrs);

}  // namespace purgify::attrs
