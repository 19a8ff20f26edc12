#include "syntax/tree.hpp"

#include <cstring>
#include <new>

namespace purgify::syntax {

namespace {

#define R(name) \
  { #name, 'R' }
#define O(name) \
  { #name, 'O' }
#define L(name) \
  { #name, 'L' }
// One more entry than the kind has slots: the last is {nullptr, 0}.
#define PG_NODE(kind, display, ...)                                                               \
  constexpr SlotInfo kSlots_##kind[kSlotCounts[static_cast<std::size_t>(NodeKind::kind)] + 1] = { \
      __VA_ARGS__};
#include "syntax/node_kinds.def"
#undef PG_NODE
#undef R
#undef O
#undef L

constexpr KindInfo kKinds[] = {
#define PG_NODE(kind, display, ...) \
  {display, kSlots_##kind, kSlotCounts[static_cast<std::size_t>(NodeKind::kind)]},
#include "syntax/node_kinds.def"
#undef PG_NODE
};

constexpr std::size_t kChunk = std::size_t{64} * 1024;

}  // namespace

const KindInfo& kind_info(NodeKind k) { return kKinds[static_cast<std::size_t>(k)]; }

// Sized to keep what follows it as aligned as operator new's result.
struct alignas(16) Arena::Chunk {
  Chunk* prev;
};

Arena::Arena(Arena&& o) noexcept : last_(o.last_), used_(o.used_), cap_(o.cap_) {
  o.last_ = nullptr;
  o.used_ = o.cap_ = 0;
}

Arena& Arena::operator=(Arena&& o) noexcept {
  if (this != &o) {
    release();
    last_ = o.last_;
    used_ = o.used_;
    cap_ = o.cap_;
    o.last_ = nullptr;
    o.used_ = o.cap_ = 0;
  }
  return *this;
}

Arena::~Arena() { release(); }

void Arena::release() {
  while (last_ != nullptr) {
    Chunk* prev = last_->prev;
    ::operator delete(last_);
    last_ = prev;
  }
}

void* Arena::allocate_slow(std::size_t bytes) {
  std::size_t size = sizeof(Chunk) + (bytes > kChunk ? bytes : kChunk);
  auto* chunk = new (::operator new(size)) Chunk{last_};
  last_ = chunk;
  used_ = sizeof(Chunk) + bytes;
  cap_ = size;
  return reinterpret_cast<std::byte*>(chunk) + sizeof(Chunk);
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
