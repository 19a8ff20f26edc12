#include "syntax/tree.hpp"

#include <cstring>
#include <memory>
#include <utility>

namespace purgify::syntax {

namespace {

#define R(name) \
  { #name, 'R' }
#define O(name) \
  { #name, 'O' }
#define L(name) \
  { #name, 'L' }
#define X(name) \
  { #name, 'X' }
#define XL(name) \
  { #name, 'Y' }
#define PG_NODE(kind, display, ...) \
  constexpr SlotInfo kSlots_##kind[] = {__VA_ARGS__ __VA_OPT__(, ){nullptr, 0}};
#include "syntax/node_kinds.def"
#undef PG_NODE
#undef R
#undef O
#undef L
#undef X
#undef XL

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
  // Owned before the list grows: a failing push_back must not leak it.
  std::unique_ptr<std::byte[]> chunk(new std::byte[size]);
  chunks_.push_back(std::move(chunk));
  used_ = bytes;
  cap_ = size;
  return chunks_.back().get();
}

Slot Tree::list(const Slot* items, std::size_t count) {
  Slot s;
  s.tag = Slot::Tag::List;
  s.count = static_cast<std::uint32_t>(count);
  s.items = nullptr;
  if (count != 0) {
    auto* copy = static_cast<Slot*>(arena_.allocate(sizeof(Slot) * count));
    std::memcpy(static_cast<void*>(copy), items, sizeof(Slot) * count);
    s.items = copy;
  }
  return s;
}

}  // namespace purgify::syntax
