#include "syntax/tree.hpp"

#include <cstring>

namespace purgify::syntax {

namespace {

#define R(name) \
  { #name, 'R' }
#define O(name) \
  { #name, 'O' }
#define L(name) \
  { #name, 'L' }
#define PG_NODE(kind, display, ...) \
  constexpr SlotInfo kSlots_##kind[] = {__VA_ARGS__ __VA_OPT__(, ){nullptr, 0}};
#include "syntax/node_kinds.def"
#undef PG_NODE
#undef R
#undef O
#undef L

constexpr KindInfo kKinds[] = {
#define PG_NODE(kind, display, ...) \
  {display, kSlots_##kind,          \
   static_cast<std::uint16_t>(sizeof(kSlots_##kind) / sizeof(SlotInfo) - 1)},
#include "syntax/node_kinds.def"
#undef PG_NODE
};

constexpr std::size_t kChunk = std::size_t{64} * 1024;

}  // namespace

const KindInfo& kind_info(NodeKind k) { return kKinds[static_cast<std::size_t>(k)]; }

void* Arena::allocate_slow(std::size_t bytes) {
  std::size_t size = bytes > kChunk ? bytes : kChunk;
  chunks_.emplace_back(new std::byte[size]);
  used_ = bytes;
  cap_ = size;
  return chunks_.back().get();
}

Node* Tree::make(NodeKind kind, std::uint32_t first) {
  const KindInfo& info = kind_info(kind);
  auto* n = static_cast<Node*>(arena_.allocate(sizeof(Node)));
  n->kind = kind;
  n->nslots = info.nslots;
  n->first = first;
  n->last = first;
  n->slots = nullptr;
  if (info.nslots != 0) {
    // An all-zero Slot is an empty one.
    void* slots = arena_.allocate(sizeof(Slot) * info.nslots);
    std::memset(slots, 0, sizeof(Slot) * info.nslots);
    n->slots = static_cast<Slot*>(slots);
  }
  return n;
}

Slot Tree::list(const std::vector<Slot>& items) {
  Slot s;
  s.tag = Slot::Tag::List;
  s.count = static_cast<std::uint32_t>(items.size());
  if (!items.empty()) {
    auto* copy = static_cast<Slot*>(arena_.allocate(sizeof(Slot) * items.size()));
    std::memcpy(static_cast<void*>(copy), items.data(), sizeof(Slot) * items.size());
    s.items = copy;
  } else {
    s.items = nullptr;
  }
  return s;
}

}  // namespace purgify::syntax
