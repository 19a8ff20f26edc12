// One read of every attribute list of a definition: the type's own (for the
// Purgify derive), each variant's and each field's, in source order. What
// each field's and variant's list comes to is kept for the body, which both
// derives build from it.
#pragma once

#include <vector>

#include "attrs/purgify_args.hpp"
#include "base/pod_array.hpp"
#include "base/stop.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

struct PurgifyAttrs;
struct BoundAccumulator;

// The skip test of every field and variant: carries the marker, or not, or
// the stop the test met, which the body raises when it asks.
class AttrRecord {
 public:
  explicit AttrRecord(const syntax::DeriveInput& input) : args_(input.stream()) {}

  // The parser of every `#[purgify(...)]` list of the definition.
  PurgifyArgs& args() { return args_; }

  // For the walk, in source order: a list that carries the marker (at
  // `marker`), and one whose test stopped.
  void record_marked(const syntax::Node* owner, syntax::SpanId marker);
  void record_fault(const syntax::Node* owner, Stop fault);

  // True when the field carries the marker; stops with its list's fault.
  bool field_skipped(const syntax::Node* field) const;
  // The same for a variant, whose fields may not carry the marker as well: a
  // skipped variant is never wiped.
  bool variant_skipped(const syntax::Node* variant) const;

 private:
  struct Marked {
    syntax::TokenIndex owner;  // first token of the field or variant
    syntax::SpanId marker;
  };
  struct Fault {
    syntax::TokenIndex owner;
    Stop stop;
  };
  // The entry of a list that carries the marker, or null; stops with its
  // fault.
  const Marked* marked(const syntax::Node* owner) const;

  PurgifyArgs args_;
  PodArray<Marked> marked_;    // in source order
  std::vector<Fault> faults_;  // in source order
};

// What the Purgify derive takes from the walk besides the record: its
// options, and the types of the fields that stay for bound inference.
struct OptionsReader {
  PurgifyAttrs& attrs;
  BoundAccumulator& acc;
};

// Reads every list of `input` into `record`. Without `options` (the
// PurgifyOnDrop derive) the type's own list is not read and nothing stops
// here. With them, every option is read as it comes and its misuse stops at
// once, then each field's skip test (its fault too), so that a field's
// options all come before its marker; a variant's test is the body's to
// raise. A union stops after its own options.
void walk_attrs(const syntax::DeriveInput& input, AttrRecord& record, OptionsReader* options);

}  // namespace purgify::attrs
