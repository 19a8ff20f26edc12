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
#include <memory>
#include <vector>

#include "syntax/token.hpp"

namespace purgify::syntax {

enum class NodeKind : std::uint16_t {
#define PG_NODE(kind, display, ...) kind,
#include "syntax/node_kinds.def"
#undef PG_NODE
};

// Slot indices per kind: slot::TypeReference::elem, slot::Field::ty, ...
namespace slot {
#define R(name) name
#define O(name) name
#define L(name) name
#define PG_NODE(kind, display, ...)                            \
  struct kind {                                                \
    enum : std::uint8_t { __VA_ARGS__ __VA_OPT__(, ) count_ }; \
  };
#include "syntax/node_kinds.def"
#undef PG_NODE
#undef R
#undef O
#undef L
}  // namespace slot

struct Node;

struct Slot {
  enum class Tag : std::uint8_t { Empty, Token, Node, List };
  Tag tag = Tag::Empty;
  std::uint8_t ntok = 0;    // Token: number of marks (1, or 2 for `::`, ...)
  std::uint32_t count = 0;  // List: number of items
  union {
    std::uint32_t tok;
    const Node* node;
    const Slot* items;
  };
  Slot() : tok(0) {}

  bool empty() const { return tag == Tag::Empty; }
  bool is_node() const { return tag == Tag::Node; }
  bool is_token() const { return tag == Tag::Token; }
  const Slot* begin() const { return tag == Tag::List ? items : nullptr; }
  const Slot* end() const { return tag == Tag::List ? items + count : nullptr; }

  static Slot token(std::uint32_t index, std::uint8_t marks = 1) {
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
  std::uint32_t first;  // token range [first, last) in the tree's stream
  std::uint32_t last;
  Slot* slots;

  const Slot& operator[](std::size_t i) const { return slots[i]; }
  // Child node in slot i, or nullptr.
  const Node* child(std::size_t i) const {
    return slots[i].tag == Slot::Tag::Node ? slots[i].node : nullptr;
  }
  bool has(std::size_t i) const { return slots[i].tag != Slot::Tag::Empty; }
  // Token index in slot i (the slot must hold a token).
  std::uint32_t token(std::size_t i) const { return slots[i].tok; }
  const Slot& list(std::size_t i) const { return slots[i]; }
  bool is(NodeKind k) const { return kind == k; }
};

// Display name ("Type::Reference") and slot descriptions of a kind.
struct SlotInfo {
  const char* name;
  char mode;  // 'R' required, 'O' optional, 'L' list
};
struct KindInfo {
  const char* display;
  const SlotInfo* slots;
  std::uint16_t nslots;
};
const KindInfo& kind_info(NodeKind k);

// Bump allocator for nodes and slots.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&&) = default;
  Arena& operator=(Arena&&) = default;

  void* allocate(std::size_t bytes) {
    bytes = (bytes + 15) & ~static_cast<std::size_t>(15);
    if (used_ + bytes > cap_) return allocate_slow(bytes);
    void* p = chunks_.back().get() + used_;
    used_ += bytes;
    return p;
  }

 private:
  void* allocate_slow(std::size_t bytes);

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::size_t used_ = 0;
  std::size_t cap_ = 0;
};

// Nodes parsed from one token stream. The stream must outlive the tree.
class Tree {
 public:
  explicit Tree(const TokenStream& stream) : stream_(&stream) {}

  const TokenStream& stream() const { return *stream_; }

  // A node of this kind with all slots empty and range [first, first).
  Node* make(NodeKind kind, std::uint32_t first);
  // Copies the slots into the arena as one list slot.
  Slot list(const std::vector<Slot>& items);

 private:
  const TokenStream* stream_;
  Arena arena_;
};

}  // namespace purgify::syntax
