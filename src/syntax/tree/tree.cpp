#include "syntax/tree/tree.hpp"

#include <cstring>
#include <new>

namespace purgify::syntax {

Tree::Tree(const TokenStream& stream) : stream_(&stream) {
  for (const Token& t : stream.toks) {
    if (t.is_group(Delimiter::None)) {
      invisible_groups_ = true;
      break;
    }
  }
}

namespace {

#define PURGIFY_R(name) \
  { #name, 'R' }
#define PURGIFY_O(name) \
  { #name, 'O' }
#define PURGIFY_L(name) \
  { #name, 'L' }
#define PURGIFY_X(name) \
  { #name, 'X' }
#define PURGIFY_XL(name) \
  { #name, 'Y' }
// One more entry than the kind has slots: the last is {nullptr, 0}.
#define PURGIFY_NODE(kind, display, ...)                                                          \
  constexpr SlotInfo kSlots_##kind[kSlotCounts[static_cast<std::size_t>(NodeKind::kind)] + 1] = { \
      __VA_ARGS__};
#include "syntax/tree/node_kinds.def"
#include "syntax/tree/node_kinds_undef.def"

constexpr KindInfo kKinds[] = {
#define PURGIFY_NODE(kind, display, ...) \
  {display, kSlots_##kind, kSlotCounts[static_cast<std::size_t>(NodeKind::kind)]},
#include "syntax/tree/node_kinds.def"
#undef PURGIFY_NODE
};

// Chunks start small and double up to kChunk: most trees (a type
// definition, an attribute's arguments) need a few KiB, and every
// expansion makes several.
constexpr std::size_t kFirstChunk = std::size_t{4} * 1024;
constexpr std::size_t kChunk = std::size_t{64} * 1024;

}  // namespace

const KindInfo& kind_info(NodeKind k) { return kKinds[static_cast<std::size_t>(k)]; }

// Sized to keep what follows it as aligned as operator new's result.
struct alignas(16) Arena::Chunk {
  Chunk* next;
};

Arena::Arena(Arena&& o) noexcept : first_(o.first_), last_(o.last_), used_(o.used_), cap_(o.cap_) {
  o.first_ = o.last_ = nullptr;
  o.used_ = o.cap_ = 0;
}

Arena& Arena::operator=(Arena&& o) noexcept {
  if (this != &o) {
    release();
    first_ = o.first_;
    last_ = o.last_;
    used_ = o.used_;
    cap_ = o.cap_;
    o.first_ = o.last_ = nullptr;
    o.used_ = o.cap_ = 0;
  }
  return *this;
}

Arena::~Arena() { release(); }

void Arena::release() {
  while (first_ != nullptr) {
    Chunk* next = first_->next;
    ::operator delete(first_);
    first_ = next;
  }
  last_ = nullptr;
  used_ = cap_ = 0;
}

void* Arena::allocate_slow(std::size_t bytes) {
  // Each chunk is twice the size of the last, from kFirstChunk to kChunk.
  std::size_t next = cap_ == 0 ? kFirstChunk : (cap_ < kChunk / 2 ? 2 * cap_ : kChunk);
  std::size_t size = sizeof(Chunk) + bytes > next ? sizeof(Chunk) + bytes : next;
  auto* chunk = new (::operator new(size)) Chunk{nullptr};
  (last_ != nullptr ? last_->next : first_) = chunk;
  last_ = chunk;
  used_ = sizeof(Chunk) + bytes;
  cap_ = size;
  return reinterpret_cast<std::byte*>(chunk) + sizeof(Chunk);
}

SlotList& SlotList::operator=(const SlotList& o) {
  if (this != &o) {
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

void SlotList::spill() { reserve_heap(size_ + 1); }

// Room for `total` items in the heap block, with the items so far in it.
void SlotList::reserve_heap(std::size_t total) {
  if (total > cap_) {
    std::size_t cap = cap_ == 0 ? 2 * kInline : 2 * cap_;
    if (cap < total) cap = total;
    auto* block = static_cast<Slot*>(::operator new(sizeof(Slot) * cap));
    if (size_ > kInline) std::memcpy(static_cast<void*>(block), heap_, sizeof(Slot) * size_);
    ::operator delete(heap_);
    heap_ = block;
    cap_ = cap;
  }
  if (size_ <= kInline) std::memcpy(static_cast<void*>(heap_), inline_, sizeof(Slot) * size_);
}

void SlotList::append(const Slot* items, std::size_t count) {
  std::size_t total = size_ + count;
  Slot* to = inline_;
  if (total > kInline) {
    reserve_heap(total);
    to = heap_;
  }
  if (count != 0) std::memcpy(static_cast<void*>(to + size_), items, sizeof(Slot) * count);
  size_ = total;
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
