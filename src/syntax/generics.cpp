#include "syntax/generics.hpp"

#include <vector>

namespace purgify::syntax {

namespace {

// The node items of a list slot (separators, if the parser kept any, left out).
std::vector<const Node*> nodes_of(const Slot& list) {
  std::vector<const Node*> out;
  for (const Slot& s : list) {
    if (s.is_node()) out.push_back(s.node);
  }
  return out;
}

bool has_nodes(const Slot& list) {
  for (const Slot& s : list) {
    if (s.is_node()) return true;
  }
  return false;
}

// Index of the `,` written right after `n`, or 0 when none follows. Generic
// parameters and where predicates sit at the top level of the derive input,
// where a comma after one of them can only be its separator.
std::uint32_t comma_after(const TokenStream& ts, const Node* n) {
  if (n->last < ts.size() && ts[n->last].is_punct(',')) return n->last;
  return 0;
}

void append_attrs(TokenStream& out, const TokenStream& ts, const Slot& attrs) {
  for (const Node* a : nodes_of(attrs)) out.append(ts, a->first, a->last);
}

// `: bounds` of a lifetime or type parameter, when it has bounds. The bounds
// run from the colon to the default's `=` or the end of the parameter, so a
// trailing `+` stays as written.
void append_bounds(TokenStream& out, const TokenStream& ts, const Node* param,
                   std::size_t colon_slot, std::size_t bounds_slot, std::uint32_t end) {
  if (!has_nodes(param->list(bounds_slot))) return;
  if (param->has(colon_slot)) {
    std::uint32_t colon = param->token(colon_slot);
    out.append(ts, colon, end);
  } else {
    out.punct(':');
    const Slot& bounds = param->list(bounds_slot);
    out.append(ts, nodes_of(bounds).front()->first, end);
  }
}

void append_impl_param(TokenStream& out, const TokenStream& ts, const Node* p) {
  switch (p->kind) {
    case NodeKind::LifetimeParam: {
      append_attrs(out, ts, p->list(slot::LifetimeParam::attrs));
      const Node* lt = p->child(slot::LifetimeParam::lifetime);
      out.append(ts, lt->first, lt->last);
      append_bounds(out, ts, p, slot::LifetimeParam::colon_token, slot::LifetimeParam::bounds,
                    p->last);
      break;
    }
    case NodeKind::TypeParam: {
      append_attrs(out, ts, p->list(slot::TypeParam::attrs));
      out.append_tree(ts, p->token(slot::TypeParam::ident));
      std::uint32_t end =
          p->has(slot::TypeParam::eq_token) ? p->token(slot::TypeParam::eq_token) : p->last;
      append_bounds(out, ts, p, slot::TypeParam::colon_token, slot::TypeParam::bounds, end);
      break;
    }
    case NodeKind::ConstParam: {
      append_attrs(out, ts, p->list(slot::ConstParam::attrs));
      out.append_tree(ts, p->token(slot::ConstParam::const_token));
      out.append_tree(ts, p->token(slot::ConstParam::ident));
      out.append_tree(ts, p->token(slot::ConstParam::colon_token));
      const Node* ty = p->child(slot::ConstParam::ty);
      out.append(ts, ty->first, ty->last);
      break;
    }
    default: break;
  }
}

void append_type_param(TokenStream& out, const TokenStream& ts, const Node* p) {
  switch (p->kind) {
    case NodeKind::LifetimeParam: {
      const Node* lt = p->child(slot::LifetimeParam::lifetime);
      out.append(ts, lt->first, lt->last);
      break;
    }
    case NodeKind::TypeParam: out.append_tree(ts, p->token(slot::TypeParam::ident)); break;
    case NodeKind::ConstParam: out.append_tree(ts, p->token(slot::ConstParam::ident)); break;
    default: break;
  }
}

using ParamWriter = void (*)(TokenStream&, const TokenStream&, const Node*);

// `<`, lifetimes first, then the other parameters in order, `>`. Each
// parameter keeps the comma that followed it; a call-site comma goes between
// the last lifetime and the first other parameter when the input had none
// there.
TokenStream write_params(const TokenStream& ts, const Node* generics, ParamWriter write) {
  TokenStream out;
  std::vector<const Node*> params = nodes_of(generics->list(slot::Generics::params));
  if (params.empty()) return out;
  if (generics->has(slot::Generics::lt_token)) {
    out.append_tree(ts, generics->token(slot::Generics::lt_token));
  } else {
    out.punct('<');
  }
  bool separated = true;
  for (const Node* p : params) {
    if (p->kind != NodeKind::LifetimeParam) continue;
    write(out, ts, p);
    std::uint32_t comma = comma_after(ts, p);
    if (comma != 0) out.append_tree(ts, comma);
    separated = comma != 0;
  }
  for (const Node* p : params) {
    if (p->kind == NodeKind::LifetimeParam) continue;
    if (!separated) {
      out.punct(',');
      separated = true;
    }
    write(out, ts, p);
    std::uint32_t comma = comma_after(ts, p);
    if (comma != 0) out.append_tree(ts, comma);
  }
  if (generics->has(slot::Generics::gt_token)) {
    out.append_tree(ts, generics->token(slot::Generics::gt_token));
  } else {
    out.punct('>');
  }
  return out;
}

const Node* generics_of(const DeriveInput& input) {
  return input.root->child(slot::DeriveInput::generics);
}

}  // namespace

GenericsCopy::GenericsCopy(const DeriveInput& input) : input_(&input) {
  const TokenStream& ts = input.stream();
  const Node* wc = generics_of(input)->child(slot::Generics::where_clause);
  if (wc == nullptr) return;
  has_where_ = true;
  where_keyword_.append_tree(ts, wc->token(slot::WhereClause::where_token));
  for (const Node* pred : nodes_of(wc->list(slot::WhereClause::predicates))) {
    predicates_.append(ts, pred->first, pred->last);
    std::uint32_t comma = comma_after(ts, pred);
    if (comma != 0) predicates_.append_tree(ts, comma);
    empty_ = false;
    ends_with_comma_ = comma != 0;
  }
}

void GenericsCopy::ensure_where_clause() {
  if (has_where_) return;
  where_keyword_.ident("where");
  has_where_ = true;
}

void GenericsCopy::append_predicate(const TokenStream& predicate) {
  append_predicate(predicate, 0, predicate.size());
}

void GenericsCopy::append_predicate(const TokenStream& from, std::uint32_t begin,
                                    std::uint32_t end) {
  ensure_where_clause();
  if (!empty_ && !ends_with_comma_) predicates_.punct(',');
  predicates_.append(from, begin, end);
  empty_ = false;
  ends_with_comma_ = false;
}

GenericsSplit GenericsCopy::split() const {
  GenericsSplit out;
  const TokenStream& ts = input_->stream();
  const Node* generics = generics_of(*input_);
  out.impl_generics = write_params(ts, generics, append_impl_param);
  out.type_generics = write_params(ts, generics, append_type_param);
  if (has_where_ && !empty_) {
    out.where_clause.append(where_keyword_);
    out.where_clause.append(predicates_);
  }
  return out;
}

GenericsSplit split_generics(const DeriveInput& input) { return GenericsCopy(input).split(); }

}  // namespace purgify::syntax
