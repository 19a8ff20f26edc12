/*
 * Expands the node kind list into constant tables of slot descriptions and implements the storage
 * behind the tree: an arena that hands out memory from a chain of chunks, and a slot list that
 * starts inline and moves to a heap block when it outgrows that. Tree::list copies finished slots
 * into the arena. Arena memory is not freed piece by piece: releasing the arena walks the chain
 * and drops every chunk.
 */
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

// Rows come from the same node_kinds.def that generates NodeKind, so an enum value is the index of
// its row.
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
    // The link lives inside the chunk, so it must be read before the chunk is deleted.
    Chunk* prev = last_->prev;
    ::operator delete(last_);
    last_ = prev;
  }
}

void* Arena::allocate_slow(std::size_t bytes) {
  // A request above kChunk gets a chunk sized for it: 100000 bytes allocate sizeof(Chunk) +
  // 100000, and 48 bytes allocate sizeof(Chunk) + 65536.
  std::size_t size = sizeof(Chunk) + (bytes > kChunk ? bytes : kChunk);
  auto* chunk = new (::operator new(size)) Chunk{last_};
  last_ = chunk;
  used_ = sizeof(Chunk) + bytes;
  cap_ = size;
  return reinterpret_cast<std::byte*>(chunk) + sizeof(Chunk);
}

SlotList& SlotList::operator=(const SlotList& o) {
  if (this != &o) {
    // Without the self check above, this would drop the contents before append reads them.
    size_ = 0;
    append(o.data(), o.size_);
  }
  return *this;
}

SlotList& SlotList::operator=(SlotList&& o) noexcept {
  if (this != &o) {
    release();
    take(o);
  }
  return *this;
}

void SlotList::spill() {
  if (size_ >= cap_) {
    std::size_t cap = cap_ == 0 ? 2 * kInline : 2 * cap_;
    auto* block = static_cast<Slot*>(::operator new(sizeof(Slot) * cap));
    if (size_ > kInline) std::memcpy(static_cast<void*>(block), heap_, sizeof(Slot) * size_);
    ::operator delete(heap_);
    heap_ = block;
    cap_ = cap;
  }
  // At exactly kInline slots the contents still sit in inline_ and move over now, even into a
  // block kept from earlier use. Beyond that they are already in heap_.
  if (size_ == kInline) std::memcpy(static_cast<void*>(heap_), inline_, sizeof inline_);
}

void SlotList::append(const Slot* items, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) push_back(items[i]);
}

void SlotList::take(SlotList& o) {
  // Overwrites heap_ without freeing it, so the caller must have released its own block first.
  std::memcpy(static_cast<void*>(inline_), o.inline_, sizeof inline_);
  size_ = o.size_;
  heap_ = o.heap_;
  cap_ = o.cap_;
  o.size_ = 0;
  o.heap_ = nullptr;
  o.cap_ = 0;
}

void SlotList::release() {
  ::operator delete(heap_);
  heap_ = nullptr;
  cap_ = 0;
  size_ = 0;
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
