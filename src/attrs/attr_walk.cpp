#include "attrs/attr_walk.hpp"

#include <optional>
#include <utility>

#include "attrs/bound_accumulator.hpp"
#include "attrs/field_list.hpp"
#include "attrs/option_table.hpp"
#include "attrs/purgify_attrs.hpp"
#include "attrs/skip_marker.hpp"
#include "syntax/tree/dump.hpp"

namespace purgify::attrs {

using syntax::DeriveInput;
using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
namespace slot = syntax::slot;

namespace {

// The options of one attribute, for the Purgify derive: true when it is
// `#[purgify(...)]`, whose items then stay in `args`.
bool read_options(OptionsReader& options, PurgifyArgs& args, const DeriveInput& input,
                  const Node* attr, const Node* variant, const Node* field) {
  switch (args.read(attr)) {
    case PurgifyArgs::Read::Other: return false;
    case PurgifyArgs::Read::Unparsable: args.stop_unparsable(attr, PurgifyArgs::Shown::Attribute);
    case PurgifyArgs::Read::Items: break;
  }
  for (const Node* item : args.items()) parse_meta(options.attrs, input, item, variant, field);
  return true;
}

// One field's or variant's list: its options (with `options`), then its
// skip test, kept or (a field's, with `options`) raised. True when it
// carries the marker.
bool walk_list(AttrRecord& record, OptionsReader* options, const DeriveInput& input,
               const Node* owner, const Slot& list, const Node* variant, const Node* field) {
  // Most fields and variants have no attribute at all.
  if (list.begin() == list.end()) return false;
  PurgifyArgs& args = record.args();
  const Place place = place_of(variant, field);
  SkipMark mark;
  std::optional<Stop> fault;
  for (const Slot& a : list) {
    if (!a.is_node()) continue;
    if (options != nullptr) {
      if (!read_options(*options, args, input, a.node, variant, field) || fault) continue;
    } else {
      PurgifyArgs::Read read = args.read(a.node);
      if (read == PurgifyArgs::Read::Other) continue;
      if (read == PurgifyArgs::Read::Unparsable) {
        try {
          args.stop_unparsable(a.node, PurgifyArgs::Shown::Content);
        } catch (Stop& s) {
          fault.emplace(std::move(s));
        }
        break;
      }
    }
    // The test stops at its list's first fault; the options go on.
    try {
      add_skip_items(args, place, mark);
    } catch (Stop& s) {
      fault.emplace(std::move(s));
      if (options == nullptr) break;
    }
  }
  if (fault) {
    if (options != nullptr && field != nullptr) throw std::move(*fault);
    record.record_fault(owner, std::move(*fault));
    return false;
  }
  if (mark.marked) record.record_marked(owner, mark.span);
  return mark.marked;
}

void walk_fields(AttrRecord& record, OptionsReader* options, const DeriveInput& input,
                 const Node* fields, const Node* variant) {
  for (const Slot& f : field_list(fields)) {
    if (!f.is_node()) continue;
    const Node* field = f.node;
    bool skipped =
        walk_list(record, options, input, field, field->list(slot::Field::attrs), variant, field);
    if (options != nullptr && !skipped) options->acc.visit_type(field->child(slot::Field::ty));
  }
}

}  // namespace

void AttrRecord::record_marked(const Node* owner, syntax::SpanId marker) {
  // Most definitions mark a few lists; this saves the first regrowths.
  if (marked_.capacity() == 0) marked_.reserve(8);
  marked_.push_back({owner->first, marker});
}

void AttrRecord::record_fault(const Node* owner, Stop fault) {
  faults_.push_back({owner->first, std::move(fault)});
}

const AttrRecord::Marked* AttrRecord::marked(const Node* owner) const {
  for (const Fault& f : faults_) {
    if (f.owner == owner->first) throw Stop(f.stop);
  }
  // Recorded in source order, so ordered by first token.
  std::size_t lo = 0;
  std::size_t hi = marked_.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (marked_[mid].owner < owner->first) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo != marked_.size() && marked_[lo].owner == owner->first ? &marked_[lo] : nullptr;
}

bool AttrRecord::field_skipped(const Node* field) const { return marked(field) != nullptr; }

bool AttrRecord::variant_skipped(const Node* variant) const {
  if (marked(variant) == nullptr) return false;
  for (const Slot& f : field_list(variant->child(slot::Variant::fields))) {
    if (!f.is_node()) continue;
    // The field's marker is the second.
    if (const Marked* m = marked(f.node)) stop_duplicate(option_row(OptionName::Skip), m->marker);
  }
  return true;
}

void walk_attrs(const DeriveInput& input, AttrRecord& record, OptionsReader* options) {
  const Node* root = input.root;
  if (options != nullptr) {
    for (const Slot& a : root->list(slot::DeriveInput::attrs)) {
      if (a.is_node()) read_options(*options, record.args(), input, a.node, nullptr, nullptr);
    }
  }
  const Node* data = root->child(slot::DeriveInput::data);
  switch (data->kind) {
    case NodeKind::DataStruct:
      walk_fields(record, options, input, data->child(slot::DataStruct::fields), nullptr);
      break;
    case NodeKind::DataEnum:
      // A variant's fields feed inference unless they carry their own marker.
      for (const Slot& v : data->list(slot::DataEnum::variants)) {
        if (!v.is_node()) continue;
        const Node* variant = v.node;
        walk_list(record, options, input, variant, variant->list(slot::Variant::attrs), variant,
                  nullptr);
        walk_fields(record, options, input, variant->child(slot::Variant::fields), variant);
      }
      break;
    case NodeKind::DataUnion:
      // After the union's own options, before any of its fields; without
      // options the body refuses it.
      if (options != nullptr) {
        stop(StopKind::Union, "Unsupported untagged union " + syntax::debug_dump(*input.tree, data),
             span_of(input.stream(), data));
      }
      break;
    default: break;
  }
}

}  // namespace purgify::attrs
