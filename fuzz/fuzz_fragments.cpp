// The parser's other entry points on lexed bytes: the first byte chooses a
// type, an expression, a where-clause predicate list or a meta list (the
// contents of the first token, a group). Checks as for a derive input:
// ranges inside the stream, messages with known spans, determinism.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/dump.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"
#include "tools/parse_streams.hpp"
#include "tools/source_map.hpp"

using namespace purgify;

namespace {

// One parse reduced to a flag and a text, so that two runs over the same tokens can be compared
// although each builds its own nodes.
struct Outcome {
  bool ok = false;
  std::string dump;  // dumps of the nodes, or the first message
};

// Ranges are half-open: `last` is one past the final token, so it may equal `end`, and a node of
// no tokens has `first == last`.
void check_node(const syntax::Node* n, syntax::TokenIndex end) {
  fuzz::check(n != nullptr, "success without a node");
  fuzz::check(n->first <= n->last && n->last <= end, "node range outside the stream");
}

Outcome parse(unsigned mode, const syntax::TokenStream& ts, const syntax::SourceMap& map) {
  // The tree lives only for this call, so the nodes are turned into text before returning and no
  // pointer leaves.
  syntax::Tree tree(ts);
  syntax::Error err;
  Outcome out;
  std::vector<const syntax::Node*> nodes;
  switch (mode) {
    case 0:
    case 1: {
      const syntax::Node* n = nullptr;
      out.ok = mode == 0 ? syntax::parse_type_stream(tree, n, err)
                         : syntax::parse_expr_stream(tree, n, err);
      if (out.ok) {
        check_node(n, ts.end());
        fuzz::check(n->first == syntax::TokenIndex{0} && n->last == ts.end(),
                    "node does not cover the stream");
        nodes.push_back(n);
      }
      break;
    }
    case 2: {
      syntax::PredicateList list;
      out.ok = syntax::parse_predicate_list(tree, list, err);
      if (out.ok) {
        // An empty list is a valid success, but then the trailing-comma flag must be off.
        fuzz::check(!list.trailing_comma || !list.predicates.empty(), "lone trailing comma");
        nodes = list.predicates;
      }
      break;
    }
    default: {
      const syntax::TokenIndex group{0};
      // Without a leading group there is nothing to parse. Returning here skips the failure checks
      // below, which would abort because no message was set.
      if (ts.empty() || ts[group].kind != syntax::TokenKind::Group) return out;
      out.ok = syntax::parse_meta_list(tree, group, nodes, err);
      if (out.ok) {
        for (const syntax::Node* n : nodes) {
          check_node(n, ts.end());
          // With a group of size 3 at index 0, its contents are tokens 1 to 3 and `next` gives 4,
          // so an item starts at 1 or later and ends at 4 at most.
          fuzz::check(n->first > group && n->last <= ts.next(group), "meta item outside its group");
        }
      }
      break;
    }
  }
  if (!out.ok) {
    fuzz::check(!err.message.empty(), "failure without a message");
    fuzz::check(err.start == syntax::kCallSite || map.knows(err.start), "message start unknown");
    fuzz::check(err.end == syntax::kCallSite || map.knows(err.end), "message end unknown");
    out.dump = err.message;
    return out;
  }
  for (const syntax::Node* n : nodes) {
    check_node(n, ts.end());
    out.dump += syntax::debug_dump(tree, n);
    out.dump += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // A first byte of 6 gives mode 2, the predicate list. An input of one byte leaves an empty
  // source, which is still lexed.
  unsigned mode = data[0] % 4;
  std::string_view src(reinterpret_cast<const char*>(data + 1), size - 1);
  syntax::SourceMap map(src);
  syntax::TokenStream ts;
  syntax::Error lex_err;
  if (!syntax::lex(src, map, ts, lex_err)) return 0;
  // Both runs read the same tokens and map, so a difference comes from the parser. For failures
  // this compares the messages.
  Outcome a = parse(mode, ts, map);
  Outcome b = parse(mode, ts, map);
  fuzz::check(a.ok == b.ok && a.dump == b.dump, "second parse differs");
  return 0;
}
