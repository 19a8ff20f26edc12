#include "attrs/skip_marker.hpp"

#include "attrs/field_list.hpp"
#include "base/stop.hpp"
#include "syntax/tree/paths.hpp"

namespace purgify::attrs {

using syntax::DeriveInput;
using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

constexpr const char kDuplicateSkip[] = "duplicate #[purgify] skip flags";

// The skip test of a list read now. It stops at the first fault of the list:
// a second marker, or arguments that do not parse (shown by the attribute's
// content).
bool read_skip(PurgifyArgs& args, const Slot& attrs) {
  SkipMark mark = SkipMark::None;
  for (const Slot& a : attrs) {
    if (!a.is_node()) continue;
    switch (args.read(a.node)) {
      case PurgifyArgs::Read::Other: continue;
      case PurgifyArgs::Read::Unparsable:
        args.stop_unparsable(a.node->child(slot::Attribute::meta));
      case PurgifyArgs::Read::Items: break;
    }
    mark = add_skip_markers(args.tree().stream(), args.items(), mark);
    if (mark == SkipMark::Doubled) stop(kDuplicateSkip);
  }
  return mark == SkipMark::Marked;
}

}  // namespace

SkipMark add_skip_markers(const TokenStream& ts, const std::vector<const Node*>& items,
                          SkipMark mark) {
  for (const Node* item : items) {
    if (item->kind != NodeKind::MetaPath) continue;
    if (!syntax::path_is_ident(ts, item->child(slot::MetaPath::path), "skip")) continue;
    if (mark != SkipMark::None) return SkipMark::Doubled;
    mark = SkipMark::Marked;
  }
  return mark;
}

void SkipMarkers::record(const Node* owner, SkipMark mark) {
  if (mark == SkipMark::None) return;
  // Most definitions mark a few lists; this saves the first regrowths.
  if (marked_.capacity() == 0) marked_.reserve(8);
  marked_.push_back({owner->first, mark});
}

void SkipMarkers::record_field(const Node* field, SkipMark mark) {
  if (mark == SkipMark::Doubled) stop(kDuplicateSkip);
  record(field, mark);
}

void SkipMarkers::record_variant(const Node* variant, SkipMark mark) { record(variant, mark); }

bool SkipMarkers::skipped(const Node* owner, const Slot& attrs) {
  if (!complete_) return read_skip(args_, attrs);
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
  if (lo == marked_.size() || marked_[lo].owner != owner->first) return false;
  if (marked_[lo].mark == SkipMark::Doubled) stop(kDuplicateSkip);
  return true;
}

bool SkipMarkers::field_skipped(const Node* field) {
  return skipped(field, field->list(slot::Field::attrs));
}

bool SkipMarkers::variant_skipped(const Node* variant) {
  if (!skipped(variant, variant->list(slot::Variant::attrs))) return false;
  for (const Slot& f : field_list(variant->child(slot::Variant::fields))) {
    if (f.is_node() && field_skipped(f.node)) stop(kDuplicateSkip);
  }
  return true;
}

bool attr_skip(const DeriveInput& input, const Slot& attrs) {
  PurgifyArgs args(input.stream());
  return read_skip(args, attrs);
}

}  // namespace purgify::attrs
