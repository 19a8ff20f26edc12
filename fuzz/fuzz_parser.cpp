// Parses lexed bytes as one derive input. A success must cover every input
// token with the root's range, write back exactly the input, and keep every
// node's range inside its parent's; a failure must carry messages with
// known spans.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "entry/entry_internal.hpp"
#include "fuzz_support.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/dump.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"

using namespace purgify;

namespace {

// Iterative: a tree may be deeper than the parser's nesting (left-leaning
// operator chains), and the checker must not be what overflows.
void check_ranges(const syntax::Node* root, syntax::TokenIndex end) {
  // A node still to be checked, with the node whose slot led to it; the root has no parent.
  struct Item {
    const syntax::Node* node;
    const syntax::Node* parent;
  };
  std::vector<Item> todo{{root, nullptr}};
  std::size_t visited = 0;
  // Nodes are taken from the back, but the order does not matter: each check needs only the node
  // and its parent.
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    const syntax::Node* n = it.node;
    // The walk keeps no set of seen nodes, so this cap is what ends it on a cycle. A node reached
    // by two paths counts twice.
    fuzz::check(++visited < 50'000'000, "node graph too large (cycle?)");
    fuzz::check(n->first <= n->last && n->last <= end, "node range outside the stream");
    // Must come before the slot loop, which uses the node's own count to index the slot table of
    // its kind.
    fuzz::check(n->nslots == syntax::kind_info(n->kind).nslots, "slot count differs from its kind");
    // A where clause may follow a tuple struct's fields, outside the
    // generics' range.
    bool own_range = n->kind == syntax::NodeKind::WhereClause && it.parent != nullptr &&
                     it.parent->kind == syntax::NodeKind::Generics;
    // In `struct S<T>(T) where T: X;` the generics end at token 5 and the clause starts at 7. Such
    // a clause still has to lie inside the stream, as checked above.
    if (it.parent != nullptr && !own_range) {
      fuzz::check(it.parent->first <= n->first && n->last <= it.parent->last,
                  "child range outside its parent's", syntax::kind_info(n->kind).display);
    }
    // Items of a list get the node that holds the list as their parent, and an empty slot passes
    // through without any check.
    auto visit = [&](const syntax::Slot& s) {
      if (s.is_node()) {
        todo.push_back({s.node, n});
      } else if (s.is_token()) {
        // In a stream of 6 tokens, a slot of 2 tokens may start at 4 but not at 5.
        fuzz::check(s.ntok >= 1 && s.tok + s.ntok <= end, "token slot outside the stream");
      }
    };
    for (std::uint16_t i = 0; i < n->nslots; ++i) {
      const syntax::Slot& s = n->slots[i];
      char mode = syntax::kind_info(n->kind).slots[i].mode;
      if (s.tag == syntax::Slot::Tag::List) {
        // Only these two modes may hold a list, and its items must be single nodes or tokens, so
        // one inner loop reaches them all.
        fuzz::check(mode == 'L' || mode == 'Y', "list in a non-list slot");
        for (const syntax::Slot& item : s) {
          fuzz::check(item.tag != syntax::Slot::Tag::List, "list inside a list");
          visit(item);
        }
      } else {
        if (mode == 'R') {
          fuzz::check(!s.empty(), "required slot empty", syntax::kind_info(n->kind).display);
        }
        visit(s);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  syntax::SourceMap map(src);
  syntax::TokenStream ts;
  syntax::Error lex_err;
  if (!syntax::lex(src, map, ts, lex_err)) return 0;

  syntax::DeriveInput input;
  syntax::Error err;
  bool ok = syntax::parse_derive_input(ts, input, err);
  // Parsing is deterministic.
  syntax::DeriveInput again;
  syntax::Error err2;
  fuzz::check(syntax::parse_derive_input(ts, again, err2) == ok, "second parse disagrees");

  if (!ok) {
    fuzz::check(!err.message.empty(), "empty parse message");
    fuzz::check(err.message == err2.message && err.start == err2.start,
                "second parse: other message");
    fuzz::check(err.start == syntax::kCallSite || map.knows(err.start), "message start unknown");
    fuzz::check(err.end == syntax::kCallSite || map.knows(err.end), "message end unknown");
    syntax::TokenStream errors = entry::compile_error_tokens(err);
    // One message makes nine tokens: four colons, `core`, `compile_error`, `!`, the brace group
    // and the literal inside it. A second message would make 18.
    fuzz::check(errors.size() == 9, "compile-error tokens: wrong count");
    fuzz::check_well_formed(errors);
    fuzz::check_rendering_relexes(errors, "compile-error tokens do not lex back");
    return 0;
  }

  const syntax::Node* root = input.root;
  fuzz::check(root != nullptr && root->is(syntax::NodeKind::DeriveInput), "no DeriveInput root");
  // Spans are compared as well, so the parser may not even relabel a token.
  fuzz::check(fuzz::same_tokens(input.stream(), ts), "parser changed its tokens");
  // A parser that stopped early and left trailing tokens unread would fail here.
  fuzz::check(root->first == syntax::TokenIndex{0} && root->last == ts.end(),
              "root range does not cover the input", syntax::render(ts));
  syntax::TokenStream written;
  written.append(input.stream(), root->first, root->last);
  fuzz::check(fuzz::same_tokens(written, ts), "written-back root differs from the input");
  check_ranges(root, ts.end());
  // The two parses build separate nodes, so they are compared as text. The second tree can be used
  // because both parses were found to agree on success.
  fuzz::check(syntax::debug_dump(*input.tree, root) == syntax::debug_dump(*again.tree, again.root),
              "debug dump differs between two parses");
  return 0;
}
