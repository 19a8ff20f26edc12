#include "expand/generics.hpp"

#include <vector>

#include "base/pod_array.hpp"

namespace purgify::expand {

using namespace syntax;

namespace {

// True when a joint mark before `t` joins it: `t` is a mark, and not the
// quote of a lifetime (`<'a` lexes as an alone `<`).
bool joins(const Token& t) { return t.kind == TokenKind::Punct && t.ch != '\''; }

// Writes a piece of generated code from ranges copied out of the input and
// made marks, and notes a seam wherever a copied token gets a neighbour it
// did not have in the input.
class PieceWriter {
 public:
  PieceWriter(TokenStream& out, const TokenStream& ts) : out_(&out), ts_(&ts) {}

  const TokenStream& input() const { return *ts_; }
  void copy(TokenIndex begin, TokenIndex end) {
    if (begin == end) return;
    if (begin != next_) seams_.push_back(out_->end());
    out_->append(*ts_, begin, end);
    next_ = end;
  }
  void copy_tree(TokenIndex i) { copy(i, ts_->next(i)); }
  void mark(char c) {
    seams_.push_back(out_->end());
    out_->punct(c);
    next_ = kNoToken;
  }
  // Fits the spacing at the seams; the piece's end is a seam for whoever
  // writes on after it.
  void finish() { fit_seams(*out_, TokenIndex{0}, seams_.data(), seams_.size(), false); }

 private:
  TokenStream* out_;
  const TokenStream* ts_;
  TokenIndex next_ = kNoToken;  // the input token that would continue the last copy
  PodArray<TokenIndex> seams_;
};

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

// Index of the `,` written right after `n`, or kNoToken when none follows. Generic
// parameters and where predicates sit at the top level of the derive input,
// where a comma after one of them can only be its separator.
TokenIndex comma_after(const TokenStream& ts, const Node* n) {
  if (n->last < ts.end() && ts[n->last].is_punct(',')) return n->last;
  return kNoToken;
}

void append_attrs(PieceWriter& out, const Slot& attrs) {
  for (const Node* a : nodes_of(attrs)) out.copy(a->first, a->last);
}

// `: bounds` of a lifetime or type parameter, when it has bounds. The bounds
// run from the colon to the default's `=` or the end of the parameter, so a
// trailing `+` stays as written.
void append_bounds(PieceWriter& out, const Node* param, std::size_t colon_slot,
                   std::size_t bounds_slot, TokenIndex end) {
  if (!has_nodes(param->list(bounds_slot))) return;
  if (param->has(colon_slot)) {
    TokenIndex colon = param->token(colon_slot);
    out.copy(colon, end);
  } else {
    out.mark(':');
    const Slot& bounds = param->list(bounds_slot);
    out.copy(nodes_of(bounds).front()->first, end);
  }
}

void append_impl_param(PieceWriter& out, const Node* p) {
  switch (p->kind) {
    case NodeKind::LifetimeParam: {
      append_attrs(out, p->list(slot::LifetimeParam::attrs));
      const Node* lt = p->child(slot::LifetimeParam::lifetime);
      out.copy(lt->first, lt->last);
      append_bounds(out, p, slot::LifetimeParam::colon_token, slot::LifetimeParam::bounds, p->last);
      break;
    }
    case NodeKind::TypeParam: {
      append_attrs(out, p->list(slot::TypeParam::attrs));
      out.copy_tree(p->token(slot::TypeParam::ident));
      TokenIndex end =
          p->has(slot::TypeParam::eq_token) ? p->token(slot::TypeParam::eq_token) : p->last;
      append_bounds(out, p, slot::TypeParam::colon_token, slot::TypeParam::bounds, end);
      break;
    }
    case NodeKind::ConstParam: {
      append_attrs(out, p->list(slot::ConstParam::attrs));
      out.copy_tree(p->token(slot::ConstParam::const_token));
      out.copy_tree(p->token(slot::ConstParam::ident));
      out.copy_tree(p->token(slot::ConstParam::colon_token));
      const Node* ty = p->child(slot::ConstParam::ty);
      out.copy(ty->first, ty->last);
      break;
    }
    default: break;
  }
}

void append_type_param(PieceWriter& out, const Node* p) {
  switch (p->kind) {
    case NodeKind::LifetimeParam: {
      const Node* lt = p->child(slot::LifetimeParam::lifetime);
      out.copy(lt->first, lt->last);
      break;
    }
    case NodeKind::TypeParam: out.copy_tree(p->token(slot::TypeParam::ident)); break;
    case NodeKind::ConstParam: out.copy_tree(p->token(slot::ConstParam::ident)); break;
    default: break;
  }
}

using ParamWriter = void (*)(PieceWriter&, const Node*);

// `<`, lifetimes first, then the other parameters in order, `>`. Each
// parameter keeps the comma that followed it; a call-site comma goes between
// the last lifetime and the first other parameter when the input had none
// there.
TokenStream write_params(const TokenStream& ts, const Node* generics, ParamWriter write) {
  TokenStream tokens;
  std::vector<const Node*> params = nodes_of(generics->list(slot::Generics::params));
  if (params.empty()) return tokens;
  PieceWriter out(tokens, ts);
  if (generics->has(slot::Generics::lt_token)) {
    out.copy_tree(generics->token(slot::Generics::lt_token));
  } else {
    out.mark('<');
  }
  bool separated = true;
  for (const Node* p : params) {
    if (p->kind != NodeKind::LifetimeParam) continue;
    write(out, p);
    TokenIndex comma = comma_after(ts, p);
    if (comma != kNoToken) out.copy_tree(comma);
    separated = comma != kNoToken;
  }
  for (const Node* p : params) {
    if (p->kind == NodeKind::LifetimeParam) continue;
    if (!separated) {
      out.mark(',');
      separated = true;
    }
    write(out, p);
    TokenIndex comma = comma_after(ts, p);
    if (comma != kNoToken) out.copy_tree(comma);
  }
  if (generics->has(slot::Generics::gt_token)) {
    out.copy_tree(generics->token(slot::Generics::gt_token));
  } else {
    out.mark('>');
  }
  out.finish();
  return tokens;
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
  TokenIndex next = wc->token(slot::WhereClause::where_token) + 1;
  for (const Node* pred : nodes_of(wc->list(slot::WhereClause::predicates))) {
    if (pred->first != next) seams_.push_back(predicates_.end());
    predicates_.append(ts, pred->first, pred->last);
    next = pred->last;
    TokenIndex comma = comma_after(ts, pred);
    if (comma != kNoToken) {
      predicates_.append_tree(ts, comma);
      next = comma + 1;
    }
    empty_ = false;
    ends_with_comma_ = comma != kNoToken;
  }
}

void GenericsCopy::ensure_where_clause() {
  if (has_where_) return;
  where_keyword_.ident("where");
  has_where_ = true;
}

void GenericsCopy::append_predicate(const TokenStream& predicate) {
  append_predicate(predicate, TokenIndex{0}, predicate.end());
}

void GenericsCopy::append_predicate(const TokenStream& from, TokenIndex begin, TokenIndex end) {
  ensure_where_clause();
  seams_.push_back(predicates_.end());
  if (!empty_ && !ends_with_comma_) predicates_.punct(',');
  seams_.push_back(predicates_.end());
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
    PodArray<TokenIndex> seams = seams_;
    for (TokenIndex& s : seams) s += where_keyword_.size();
    fit_seams(out.where_clause, TokenIndex{0}, seams.data(), seams.size(), false);
  }
  return out;
}

void fit_seams(TokenStream& out, TokenIndex begin, const TokenIndex* seams, std::size_t nseams,
               bool group_follows) {
  TokenIndex prev = kNoToken;  // the top-level tree before `i`
  TokenIndex i = begin;
  auto fit = [&](const Token* next) {
    if (prev == kNoToken) return;
    Token& t = out.toks[to_u32(prev)];
    if (t.joint() && (next == nullptr || !joins(*next)))
      t.flag = static_cast<std::uint8_t>(Spacing::Alone);
  };
  for (std::size_t k = 0; k < nseams; ++k) {
    const TokenIndex seam = seams[k];
    while (i < seam && i < out.end()) {
      prev = i;
      i = out.next(i);
    }
    if (i == seam && seam < out.end()) fit(&out[seam]);
  }
  if (group_follows) {
    while (i < out.end()) {
      prev = i;
      i = out.next(i);
    }
    fit(nullptr);
  }
}

GenericsSplit split_generics(const DeriveInput& input) { return GenericsCopy(input).split(); }

}  // namespace purgify::expand
