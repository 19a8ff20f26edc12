// Syntax tree: one generic node shape for every construct.
//
// A node has a kind, the token range [first, last) of the stream it was parsed
// from, and a fixed number of slots whose names and meaning the kind tables
// (node_kinds_*.def) give. A slot is empty, a token (by index; `ntok` marks
// for a multi-character operator such as `::`), a child node, or a list of
// token/node slots. Writing a node back as tokens copies its range, so
// everything parsed keeps the tokens and spans it came from.
//
// Nodes and slots live in the tree's arena and are trivially destructible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "syntax/tree/token.hpp"

namespace purgify::syntax {

// Nesting deeper than this is a parse error, not a stack overflow. The dump
// sizes its own recursion by it.
inline constexpr int kMaxNesting = 256;

enum class NodeKind : std::uint16_t {
#define PURGIFY_NODE(kind, display, ...) kind,
#include "syntax/tree/node_kinds.def"
#undef PURGIFY_NODE
};

// Slot indices per kind: slot::TypeReference::elem, slot::Field::ty, ...
namespace slot {
#define PURGIFY_R(name) name
#define PURGIFY_O(name) name
#define PURGIFY_L(name) name
#define PURGIFY_X(name) name
#define PURGIFY_XL(name) name
#define PURGIFY_NODE(kind, display, ...)       \
  struct kind {                                \
    enum Index : std::uint8_t { __VA_ARGS__ }; \
  };
#include "syntax/tree/node_kinds.def"
#include "syntax/tree/node_kinds_undef.def"
}  // namespace slot

// Number of slots of each kind, for node construction in the header: one
// mark per slot after a leading 0, so that a kind without slots is no
// special case, counted by sizeof (which analysers and the optimiser read
// as a constant).
namespace slot_marks {
#define PURGIFY_R(name) 'R'
#define PURGIFY_O(name) 'O'
#define PURGIFY_L(name) 'L'
#define PURGIFY_X(name) 'X'
#define PURGIFY_XL(name) 'Y'
#define PURGIFY_NODE(kind, display, ...) constexpr char kind[] = {0, __VA_ARGS__};
#include "syntax/tree/node_kinds.def"
#include "syntax/tree/node_kinds_undef.def"
}  // namespace slot_marks

inline constexpr std::uint16_t kSlotCounts[] = {
#define PURGIFY_NODE(kind, display, ...) static_cast<std::uint16_t>(sizeof(slot_marks::kind) - 1),
#include "syntax/tree/node_kinds.def"
#undef PURGIFY_NODE
};

struct Node;

struct Slot {
  enum class Tag : std::uint8_t { Empty, Token, Node, List };
  Tag tag = Tag::Empty;
  std::uint8_t ntok = 0;    // Token: number of marks (1, or 2 for `::`, ...)
  std::uint32_t count = 0;  // List: number of items
  union {
    TokenIndex tok;
    const Node* node;
    const Slot* items;
  };
  Slot() : tok(TokenIndex{0}) {}

  bool empty() const { return tag == Tag::Empty; }
  bool is_node() const { return tag == Tag::Node; }
  bool is_token() const { return tag == Tag::Token; }
  const Slot* begin() const { return tag == Tag::List ? items : nullptr; }
  const Slot* end() const { return tag == Tag::List ? items + count : nullptr; }

  static Slot token(TokenIndex index, std::uint8_t marks = 1) {
    Slot s;
    s.tag = Tag::Token;
    s.ntok = marks;
    s.tok = index;
    return s;
  }
  static Slot of(const Node* n) {
    Slot s;
    if (n != nullptr) {
      s.tag = Tag::Node;
      s.node = n;
    }
    return s;
  }
};

struct Node {
  NodeKind kind;
  std::uint16_t nslots;
  TokenIndex first;  // token range [first, last) in the tree's stream
  TokenIndex last;
  Slot* slots;

  const Slot& operator[](std::size_t i) const { return slots[i]; }
  // Child node in slot i, or nullptr.
  const Node* child(std::size_t i) const {
    return slots[i].tag == Slot::Tag::Node ? slots[i].node : nullptr;
  }
  bool has(std::size_t i) const { return slots[i].tag != Slot::Tag::Empty; }
  // Token index in slot i (the slot must hold a token).
  TokenIndex token(std::size_t i) const { return slots[i].tok; }
  const Slot& list(std::size_t i) const { return slots[i]; }
  bool is(NodeKind k) const { return kind == k; }
};

// Display name ("Type::Reference") and slot descriptions of a kind.
struct SlotInfo {
  const char* name;
  // 'R' required, 'O' optional, 'L' list; 'X' optional and 'Y' list slots
  // of a later form, left out of the debug dump while empty.
  char mode;
};
struct KindInfo {
  const char* display;
  const SlotInfo* slots;
  std::uint16_t nslots;
};
const KindInfo& kind_info(NodeKind k);

// A growable list of slots that keeps the first few inline, for the lists a
// parser collects before it stores them (most hold one to four items). Past
// that, all items live in one heap block that clear() keeps.
// Not a std::vector<Slot>: the parser builds one per list of the grammar,
// and with a vector a parse of the 289-token bench input allocates 147
// times instead of 11, and the corpus parse takes 5% more instructions
// (docs/bench-history.md, "The parser's lists and its failures"). The
// parse API hands its node lists on as std::vector<const Node*>, a few per
// derive, which outlive the parse.
class SlotList {
 public:
  SlotList() = default;
  SlotList(std::initializer_list<Slot> items) { append(items.begin(), items.size()); }
  SlotList(const Slot* b, const Slot* e) { append(b, static_cast<std::size_t>(e - b)); }
  SlotList(const SlotList& o) { append(o.data(), o.size_); }
  SlotList& operator=(const SlotList& o);
  SlotList(SlotList&& o) noexcept { take(o); }
  SlotList& operator=(SlotList&& o) noexcept;
  ~SlotList() {
    if (heap_ != nullptr) release();
  }

  void push_back(const Slot& s) {
    if (size_ < kInline) {
      inline_[size_++] = s;
      return;
    }
    if (size_ == kInline || size_ == cap_) spill();
    new (&heap_[size_++]) Slot(s);
  }
  template <class It>
  void insert(const Slot* /*at end*/, It b, It e) {
    for (; b != e; ++b) push_back(*b);
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Slot* data() const { return size_ <= kInline ? inline_ : heap_; }
  Slot* data() { return size_ <= kInline ? inline_ : heap_; }
  const Slot* begin() const { return data(); }
  const Slot* end() const { return data() + size_; }
  Slot& operator[](std::size_t i) { return data()[i]; }
  const Slot& operator[](std::size_t i) const { return data()[i]; }
  Slot& back() { return data()[size_ - 1]; }

 private:
  static constexpr std::size_t kInline = 4;
  // Makes room for one more item past the inline ones: moves them to the
  // heap block on the way out, grows the block when it is full.
  void spill();
  void reserve_heap(std::size_t total);
  void append(const Slot* items, std::size_t count);
  void take(SlotList& o) {
    for (std::size_t i = 0; i < kInline; ++i) inline_[i] = o.inline_[i];
    size_ = o.size_;
    heap_ = o.heap_;
    cap_ = o.cap_;
    o.size_ = 0;
    o.heap_ = nullptr;
    o.cap_ = 0;
  }
  void release();

  Slot inline_[kInline];
  std::size_t size_ = 0;
  Slot* heap_ = nullptr;
  std::size_t cap_ = 0;  // items the heap block holds
};

// Bump allocator for nodes and slots. Its chunks form a list through a
// header at the start of each, so that it needs no container of its own;
// they are freed in the order they came, as the allocator likes it best.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&& o) noexcept;
  Arena& operator=(Arena&& o) noexcept;
  ~Arena();

  void* allocate(std::size_t bytes) {
    bytes = (bytes + 15) & ~static_cast<std::size_t>(15);
    if (last_ == nullptr || used_ + bytes > cap_) return allocate_slow(bytes);
    void* p = reinterpret_cast<std::byte*>(last_) + used_;
    used_ += bytes;
    return p;
  }

 private:
  struct Chunk;
  void* allocate_slow(std::size_t bytes);
  void release();

  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;  // the newest chunk, the one in use
  std::size_t used_ = 0;   // bytes of `last_` in use, its header included
  std::size_t cap_ = 0;
};

// Nodes parsed from one token stream. The stream must outlive the tree and
// stay as it was when the tree was made.
class Tree {
 public:
  explicit Tree(const TokenStream& stream);

  const TokenStream& stream() const { return *stream_; }
  // Whether the stream holds an invisible group (a macro fragment's), which
  // the parser then reads through; streams lexed from text never do.
  bool invisible_groups() const { return invisible_groups_; }

  // A node of this kind with all slots empty and range [first, first).
  // Node and slots come in one piece from the arena.
  Node* make(NodeKind kind, TokenIndex first) {
    std::uint16_t n = kSlotCounts[static_cast<std::size_t>(kind)];
    auto* mem = static_cast<std::byte*>(arena_.allocate(sizeof(Node) + sizeof(Slot) * n));
    auto* node = reinterpret_cast<Node*>(mem);
    node->kind = kind;
    node->nslots = n;
    node->first = first;
    node->last = first;
    node->slots = n == 0 ? nullptr : reinterpret_cast<Slot*>(mem + sizeof(Node));
    for (std::uint16_t i = 0; i < n; ++i) new (&node->slots[i]) Slot();
    return node;
  }
  // Copies the slots into the arena as one list slot.
  Slot list(const Slot* items, std::size_t count);
  Slot list(const SlotList& items) { return list(items.data(), items.size()); }

 private:
  const TokenStream* stream_;
  bool invisible_groups_ = false;
  Arena arena_;
};

}  // namespace purgify::syntax
