// Test helpers: lex Rust text, parse it, and show nodes, ranges and errors.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/dump.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"
#include "tools/parse_streams.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"
#include "typed_ids.hpp"

namespace purgify::testing {

// Lexes `text` with positions into `out`; a lex error fails the test.
inline bool lex_text(std::string_view text, syntax::SourceMap& map, syntax::TokenStream& out) {
  syntax::Error err;
  bool ok = syntax::lex(text, map, out, err);
  EXPECT_TRUE(ok) << "lex error: " << err.message << " in: " << text;
  return ok;
}

// "L:C" of a span's start, "-" for the call site.
inline std::string position(const syntax::SourceMap& map, syntax::SpanId span) {
  if (!map.knows(span)) return "-";
  syntax::LineColumn lc = map.start_of(span);
  return syntax::decimal(lc.line) + ":" + syntax::decimal(lc.column);
}

// The message and where it starts: "expected `,` @1:5".
inline std::string describe(const syntax::Error& err, const syntax::SourceMap& map) {
  if (err.message.empty()) return "(no message)";
  return err.message + " @" + position(map, err.start);
}

// A derive input parsed from text. Kept behind a pointer: the tree refers to
// the tokens and the map.
struct ParsedInput {
  syntax::SourceMap map;
  syntax::DeriveInput input;
  syntax::Error error;
  bool ok = false;

  const syntax::Node* root() const { return input.root; }
  const syntax::TokenStream& stream() const { return input.stream(); }
  const syntax::Tree& tree() const { return *input.tree; }
  std::string error_text() const { return describe(error, map); }
  std::string dump(const syntax::Node* n) const { return syntax::debug_dump(*input.tree, n); }
  // The node's token range written back, with positions when `spans`.
  std::string text(const syntax::Node* n, bool spans = false) const {
    return syntax::render(stream(), n->first, n->last, spans ? &map : nullptr);
  }
};

inline std::unique_ptr<ParsedInput> parse_input(std::string_view text) {
  auto out = std::make_unique<ParsedInput>();
  out->map = syntax::SourceMap(text);
  syntax::TokenStream tokens;
  if (!lex_text(text, out->map, tokens)) return out;
  out->ok = syntax::parse_derive_input(std::move(tokens), out->input, out->error);
  return out;
}

enum class Fragment { Type, Expr, Predicates };

// A type, an expression or a predicate list parsed from text.
struct ParsedFragment {
  syntax::SourceMap map;
  syntax::TokenStream tokens;
  std::unique_ptr<syntax::Tree> tree;
  const syntax::Node* node = nullptr;  // Type, Expr
  syntax::PredicateList predicates;    // Predicates
  syntax::Error error;
  bool ok = false;

  std::string error_text() const { return describe(error, map); }
  std::string dump(const syntax::Node* n) const { return syntax::debug_dump(*tree, n); }
  std::string text(const syntax::Node* n, bool spans = false) const {
    return syntax::render(tokens, n->first, n->last, spans ? &map : nullptr);
  }
};

inline std::unique_ptr<ParsedFragment> parse_fragment(std::string_view text, Fragment what) {
  auto out = std::make_unique<ParsedFragment>();
  out->map = syntax::SourceMap(text);
  if (!lex_text(text, out->map, out->tokens)) return out;
  out->tree = std::make_unique<syntax::Tree>(out->tokens);
  switch (what) {
    case Fragment::Type:
      out->ok = syntax::parse_type_stream(*out->tree, out->node, out->error);
      break;
    case Fragment::Expr:
      out->ok = syntax::parse_expr_stream(*out->tree, out->node, out->error);
      break;
    case Fragment::Predicates:
      out->ok = syntax::parse_predicate_list(*out->tree, out->predicates, out->error);
      break;
  }
  return out;
}

// The first node of this kind at or below `n`, in slot order.
inline const syntax::Node* find_node(const syntax::Node* n, syntax::NodeKind kind) {
  if (n == nullptr) return nullptr;
  if (n->kind == kind) return n;
  for (std::uint16_t i = 0; i < n->nslots; ++i) {
    const syntax::Slot& s = n->slots[i];
    if (s.is_node()) {
      if (const syntax::Node* f = find_node(s.node, kind)) return f;
    } else if (s.tag == syntax::Slot::Tag::List) {
      for (const syntax::Slot& item : s) {
        if (!item.is_node()) continue;
        if (const syntax::Node* f = find_node(item.node, kind)) return f;
      }
    }
  }
  return nullptr;
}

// The node items of a list slot.
inline std::vector<const syntax::Node*> nodes_in(const syntax::Slot& list) {
  std::vector<const syntax::Node*> out;
  for (const syntax::Slot& s : list) {
    if (s.is_node()) out.push_back(s.node);
  }
  return out;
}

// A compact picture of a node for tables of cases: the kind's name
// (`Reference` for TypeReference, `TraitBound`, `PredicateType`) with its parts in slot order:
// child nodes, identifiers and literals (keywords included, so `mut`, `dyn`, `const` show), marks
// and delimiters left out. Paths read as written
// (`::a::B<Path(T)>`), lifetimes as `'a`, attributes as `#[...]` and any
// expression as `Expr[tokens]`, so these pictures do not depend on how the
// expression grammar builds its nodes.
inline void shape_into(const syntax::Tree& tree, const syntax::Node* n, std::string& out);

inline void shape_token(const syntax::TokenStream& ts, syntax::TokenIndex i, std::string& out,
                        bool& first) {
  const syntax::Token& t = ts[i];
  if (t.kind != syntax::TokenKind::Ident && t.kind != syntax::TokenKind::Literal) return;
  if (!first) out += ", ";
  first = false;
  out += ts.text_of(t);
}

inline void shape_item(const syntax::Tree& tree, const syntax::Slot& s, std::string& out,
                       bool& first) {
  if (s.is_node()) {
    if (!first) out += ", ";
    first = false;
    shape_into(tree, s.node, out);
  } else if (s.is_token()) {
    shape_token(tree.stream(), s.tok, out, first);
  }
}

inline void shape_into(const syntax::Tree& tree, const syntax::Node* n, std::string& out) {
  using syntax::NodeKind;
  namespace slot = syntax::slot;
  const syntax::TokenStream& ts = tree.stream();
  std::string_view display = syntax::kind_info(n->kind).display;
  if (display.substr(0, 6) == "Expr::") {
    out += "Expr[" + syntax::render(ts, n->first, n->last) + "]";
    return;
  }
  switch (n->kind) {
    case NodeKind::Lifetime:
      out += "'";
      out += ts.text_of(n->token(slot::Lifetime::ident));
      return;
    case NodeKind::Attribute: out += syntax::render(ts, n->first, n->last); return;
    case NodeKind::Path: {
      if (n->has(slot::Path::leading_colon)) out += "::";
      bool first = true;
      for (const syntax::Slot& seg : n->list(slot::Path::segments)) {
        if (!first) out += "::";
        first = false;
        out += ts.text_of(seg.node->token(slot::PathSegment::ident));
        if (const syntax::Node* args = seg.node->child(slot::PathSegment::arguments)) {
          shape_into(tree, args, out);
        }
      }
      return;
    }
    case NodeKind::AngleBracketedArgs: {
      out += n->has(slot::AngleBracketedArgs::colon2_token) ? "::<" : "<";
      bool first = true;
      for (const syntax::Slot& a : n->list(slot::AngleBracketedArgs::args)) {
        shape_item(tree, a, out, first);
      }
      out += ">";
      return;
    }
    case NodeKind::ParenthesizedArgs: {
      out += "(";
      bool first = true;
      for (const syntax::Slot& a : n->list(slot::ParenthesizedArgs::inputs)) {
        shape_item(tree, a, out, first);
      }
      out += ")";
      if (const syntax::Node* ret = n->child(slot::ParenthesizedArgs::output)) {
        out += " -> ";
        shape_into(tree, ret->child(slot::ReturnType::ty), out);
      }
      return;
    }
    default: break;
  }
  static constexpr const char* kNames[] = {
#define PURGIFY_NODE(kind, display, ...) #kind,
#include "syntax/tree/node_kinds.def"
#undef PURGIFY_NODE
  };
  std::string_view name = kNames[static_cast<std::size_t>(n->kind)];
  if (display.substr(0, 6) == "Type::") name.remove_prefix(4);
  out += name;
  std::string inner;
  bool first = true;
  for (std::uint16_t i = 0; i < n->nslots; ++i) {
    const syntax::Slot& s = n->slots[i];
    if (s.tag == syntax::Slot::Tag::List) {
      for (const syntax::Slot& item : s) shape_item(tree, item, inner, first);
    } else {
      shape_item(tree, s, inner, first);
    }
  }
  if (!inner.empty()) out += "(" + inner + ")";
}

inline std::string shape(const syntax::Tree& tree, const syntax::Node* n) {
  std::string out;
  if (n != nullptr) shape_into(tree, n, out);
  return out;
}

// Checks that every node's range holds the ranges of its child nodes and its
// token slots, below `n`. Expressions are checked as wholes only. A
// generics' where clause has a range of its own (it may follow a tuple
// struct's fields).
inline void expect_nested_ranges(const syntax::Tree& tree, const syntax::Node* n) {
  std::string_view display = syntax::kind_info(n->kind).display;
  if (display.substr(0, 6) == "Expr::") return;
  auto check = [&](const syntax::Slot& s) {
    if (s.is_node() && n->kind == syntax::NodeKind::Generics &&
        s.node->kind == syntax::NodeKind::WhereClause) {
      expect_nested_ranges(tree, s.node);
    } else if (s.is_node()) {
      EXPECT_LE(n->first, s.node->first) << display << " > " << kind_info(s.node->kind).display;
      EXPECT_LE(s.node->first, s.node->last);
      EXPECT_LE(s.node->last, n->last) << display << " < " << kind_info(s.node->kind).display;
      expect_nested_ranges(tree, s.node);
    } else if (s.is_token()) {
      EXPECT_LE(n->first, s.tok) << display;
      EXPECT_LE(s.tok + s.ntok, n->last) << display;
    }
  };
  for (std::uint16_t i = 0; i < n->nslots; ++i) {
    const syntax::Slot& s = n->slots[i];
    if (s.tag == syntax::Slot::Tag::List) {
      for (const syntax::Slot& item : s) check(item);
    } else {
      check(s);
    }
  }
}

}  // namespace purgify::testing
