// The body of the two entry targets: bytes -> lex -> entry -> result, and
// what every result must satisfy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entry/entry.hpp"
#include "fuzz_support.hpp"
#include "stop_messages.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"

namespace purgify::fuzz {

using entry::Derive;

// A stop message, and which derive may give it: every stop starts with one
// of these, and the ones marked `type_only` come from the type's own options
// (or the Purgify derive's refusal of a union), which PurgifyOnDrop does not
// read.
struct KnownStop {
  std::string_view start;
  bool type_only;
};
inline constexpr KnownStop kStops[] = {
    {kUnionOnDropPrefix, false},
    {kUnionPurgifyPrefix, true},
    {kDupSkip, false},
    {kDupDrop, true},
    {kDupBound, true},
    {kUnparsablePrefix, false},
    {kBadBoundsPrefix, true},
    {kDropOnStructField, false},
    {kDropOnEnumField, false},
    {kDropOnVariant, false},
    {kBoundOnStructField, false},
    {kBoundOnEnumField, false},
    {kBoundOnVariant, false},
    {kBoundForm, true},
    {kSkipOnType, true},
    {kDropArgs, true},
    {kSkipArgs, false},
    {kUnknownPrefix, false},
};

// The entry of the message, or null.
inline const KnownStop* known_stop(std::string_view m) {
  for (const KnownStop& s : kStops) {
    if (m.substr(0, s.start.size()) == s.start) return &s;
  }
  return nullptr;
}

// True when the stream is `::core::compile_error! { "..." }` repeated.
inline bool is_compile_errors(const syntax::TokenStream& ts, std::size_t& count) {
  count = 0;
  syntax::TokenIndex i{0};
  while (i < ts.end()) {
    if (i + 9 > ts.end()) return false;
    bool ok = ts[i].is_punct(':') && ts[i + 1].is_punct(':') && ts.is_ident(i + 2, "core") &&
              ts[i + 3].is_punct(':') && ts[i + 4].is_punct(':') &&
              ts.is_ident(i + 5, "compile_error") && ts[i + 6].is_punct('!') &&
              ts[i + 7].is_group(syntax::Delimiter::Brace) && ts[i + 7].size == 1 &&
              ts[i + 8].kind == syntax::TokenKind::Literal && ts.text_of(i + 8).front() == '"';
    if (!ok) return false;
    i += 9;
    ++count;
  }
  return count != 0;
}

// Splits generated code into items: each is `impl ... { ... }`, optionally
// after `#[doc(hidden)]`; an item ends at the first top-level brace group
// followed by the end or by the next item's start. Returns the item count,
// or 0 when the stream is not made of such items. `headers` gets, per item,
// whether it carries `#[doc(hidden)]` (bit i).
inline std::size_t count_items(const syntax::TokenStream& ts, unsigned& hidden) {
  hidden = 0;
  std::size_t items = 0;
  syntax::TokenIndex i{0};
  // Items begin and end at generated tokens (the call site's span): a part
  // copied from the input, say a where clause the parser kept as tokens, may
  // hold a `{ .. }` before an `impl` of its own.
  auto generated = [&](syntax::TokenIndex at) { return ts[at].span == syntax::kCallSite; };
  auto item_start = [&](syntax::TokenIndex at) {
    return at < ts.end() && generated(at) && (ts.is_ident(at, "impl") || ts[at].is_punct('#'));
  };
  while (i < ts.end()) {
    if (ts[i].is_punct('#')) {
      if (i + 1 >= ts.end() || !ts[i + 1].is_group(syntax::Delimiter::Bracket)) return 0;
      if (syntax::render(ts, i, ts.next(i + 1)) != "# [ doc ( hidden ) ]") return 0;
      if (items < 32) hidden |= 1u << items;
      i = ts.next(i + 1);
    }
    if (i >= ts.end() || !ts.is_ident(i, "impl")) return 0;
    ++i;
    bool closed = false;
    while (i < ts.end()) {
      syntax::TokenIndex at = i;
      i = ts.next(i);
      if (ts[at].is_group(syntax::Delimiter::Brace) && generated(at) &&
          (i == ts.end() || item_start(i))) {
        closed = true;
        break;
      }
    }
    if (!closed) return 0;
    ++items;
  }
  return items;
}

// Calls `. METHOD ()` in the stream.
inline std::size_t count_calls(const syntax::TokenStream& ts, std::string_view method) {
  std::size_t n = 0;
  for (syntax::TokenIndex i{0}; i + 2 < ts.end(); ++i) {
    if (ts[i].is_punct('.') && ts.is_ident(i + 1, method) &&
        ts[i + 2].is_group(syntax::Delimiter::Parenthesis) && ts[i + 2].size == 0) {
      ++n;
    }
  }
  return n;
}

inline bool mentions_purgify(const syntax::TokenStream& ts) {
  for (syntax::TokenIndex i{0}; i < ts.end(); ++i) {
    if (ts.is_ident(i, "purgify")) return true;
  }
  return false;
}

// The fields of the struct, or of all variants of the enum; -1 for a union.
inline long total_fields(const syntax::DeriveInput& in) {
  namespace slot = syntax::slot;
  using syntax::NodeKind;
  auto count = [](const syntax::Node* fields) -> long {
    if (fields->is(NodeKind::FieldsNamed)) return fields->list(slot::FieldsNamed::named).count;
    if (fields->is(NodeKind::FieldsUnnamed))
      return fields->list(slot::FieldsUnnamed::unnamed).count;
    return 0;
  };
  const syntax::Node* data = in.root->child(slot::DeriveInput::data);
  if (data->is(NodeKind::DataStruct)) return count(data->child(slot::DataStruct::fields));
  if (data->is(NodeKind::DataUnion)) return -1;
  long n = 0;
  for (const syntax::Slot& v : data->list(slot::DataEnum::variants)) {
    n += count(v.node->child(slot::Variant::fields));
  }
  return n;
}

// Every generated token that carries a span other than the call site is a
// copy of the input token that has that span: same kind, text, mark and
// delimiter. The one exception is a bound string's tokens, which all carry
// the span of the string literal they were read from.
inline void check_span_provenance(const syntax::TokenStream& out, const syntax::TokenStream& in,
                                  const syntax::SourceMap& map) {
  // Span id -> input token index; the lexer gives every span to one token.
  std::vector<syntax::TokenIndex> owner(map.count(), syntax::kNoToken);
  auto owner_of = [&](syntax::SpanId s) -> syntax::TokenIndex& { return owner[syntax::to_u32(s)]; };
  for (syntax::TokenIndex i{0}; i < in.end(); ++i) {
    const syntax::Token& t = in[i];
    owner_of(t.span) = i;
    if (t.kind == syntax::TokenKind::Group) owner_of(t.open) = owner_of(t.close) = i;
  }
  for (syntax::TokenIndex i{0}; i < out.end(); ++i) {
    const syntax::Token& t = out[i];
    syntax::SpanId s = t.kind == syntax::TokenKind::Group ? t.open : t.span;
    if (s == syntax::kCallSite) {
      if (t.kind == syntax::TokenKind::Group) {
        check(t.close == syntax::kCallSite && t.span == syntax::kCallSite,
              "generated group with mixed spans");
      }
      continue;
    }
    syntax::TokenIndex src = owner_of(s);
    check(src != syntax::kNoToken, "span of no input token");
    const syntax::Token& o = in[src];
    if (o.kind == syntax::TokenKind::Literal && in.text_of(o).find('"') != std::string_view::npos) {
      continue;  // a bound string's tokens
    }
    bool same = o.kind == t.kind && o.ch == t.ch;
    if (t.kind == syntax::TokenKind::Group) {
      same = same && o.flag == t.flag && o.span == t.span && o.close == t.close;
    } else if (t.kind != syntax::TokenKind::Punct) {
      same = same && in.text_of(o) == out.text_of(t);
    }
    check(same, "a token carries the span of a different input token",
          render(out, i, out.next(i)) + " vs " + render(in, src, in.next(src)));
  }
}

// Without options, the Purgify impl's added bounds are `P : Purgify` for
// declared type parameters only, each at most once.
inline void check_inferred_bounds(const syntax::TokenStream& out, const syntax::DeriveInput& in) {
  namespace slot = syntax::slot;
  std::vector<std::string_view> params;
  const syntax::Node* generics = in.root->child(slot::DeriveInput::generics);
  for (const syntax::Slot& p : generics->list(slot::Generics::params)) {
    if (p.is_node() && p.node->is(syntax::NodeKind::TypeParam)) {
      params.push_back(in.stream().text_of(p.node->token(slot::TypeParam::ident)));
    }
  }
  std::vector<std::string_view> seen;
  // The header runs up to the impl's body, the first top-level brace group
  // after `for`.
  syntax::TokenIndex i{0};
  while (i < out.end() && !out.is_ident(i, "for")) i = out.next(i);
  for (; i < out.end() && !out[i].is_group(syntax::Delimiter::Brace); i = out.next(i)) {
    if (i + 2 < out.end() && out.is_ident(i + 2, "Purgify") && out[i + 1].is_punct(':') &&
        out[i].kind == syntax::TokenKind::Ident && out[i + 1].span == syntax::kCallSite) {
      std::string_view name = out.text_of(i);
      bool declared = false;
      for (std::string_view p : params) declared |= p == name;
      check(declared, "inferred bound for an undeclared parameter", name);
      for (std::string_view n : seen) check(n != name, "parameter bounded twice", name);
      seen.push_back(name);
    }
  }
}

inline int fuzz_entry(Derive derive, const std::uint8_t* data, std::size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  syntax::SourceMap map(src);
  syntax::TokenStream ts;
  syntax::Error lex_err;
  if (!syntax::lex(src, map, ts, lex_err)) return 0;

  entry::EntryResult r = entry::run_derive(derive, ts);
  entry::EntryResult again = entry::run_derive(derive, ts);
  check(r.kind == again.kind && r.message == again.message && same_tokens(r.tokens, again.tokens),
        "same input, different output");

  syntax::DeriveInput parsed;
  syntax::Error perr;
  bool parses = syntax::parse_derive_input(ts, parsed, perr);

  if (r.kind == entry::EntryResult::Kind::Stop) {
    check(r.tokens.empty(), "a stop with tokens");
    check(!r.message.empty(), "a stop without a message");
    check(parses, "a stop for an input that does not parse");
    const KnownStop* known = known_stop(r.message);
    check(known != nullptr, "unknown stop message", r.message);
    check(derive == Derive::Purgify || known == nullptr || !known->type_only,
          "PurgifyOnDrop stopped on the type's own options", r.message);
    if (!mentions_purgify(ts)) {
      check(total_fields(parsed) < 0, "a stop without any #[purgify] option", r.message);
    }
    return 0;
  }
  check(r.message.empty(), "tokens with a message");
  check_well_formed(r.tokens);
  check_spans_known(r.tokens, map);
  check_rendering_relexes(r.tokens, "generated tokens do not lex back");

  std::size_t errors = 0;
  if (is_compile_errors(r.tokens, errors)) {
    check(!parses, "compile-error tokens for an input that parses");
    check(errors == 1, "one compile_error! for the parse error");
    return 0;
  }
  check(parses, "an input that does not parse got an expansion", render(r.tokens));
  check_span_provenance(r.tokens, ts, map);
  unsigned hidden = 0;
  std::size_t items = count_items(r.tokens, hidden);
  check(items != 0, "output is not a sequence of impl items", render(r.tokens));
  if (derive == Derive::PurgifyOnDrop) {
    check(items == 2 && hidden == 2, "PurgifyOnDrop: not Drop impl + hidden marker impl",
          render(r.tokens));
  } else {
    check((items == 1 && hidden == 0) || (items == 2 && hidden == 2),
          "Purgify: not the Purgify impl and an optional hidden Drop impl", render(r.tokens));
  }
  long fields = total_fields(parsed);
  check(fields >= 0, "a union got an expansion");
  std::string_view method = derive == Derive::PurgifyOnDrop ? "purgify_or_on_drop" : "purgify";
  std::size_t calls = count_calls(r.tokens, method);
  if (derive == Derive::Purgify && items == 2) --calls;  // `self.purgify()` in Drop
  check(calls <= static_cast<std::size_t>(fields), "more wiping calls than fields");
  // Without any `purgify` word nothing can be skipped: every field is wiped.
  if (!mentions_purgify(ts)) {
    check(calls == static_cast<std::size_t>(fields), "a field is left unwiped", render(r.tokens));
    if (derive == Derive::Purgify) check_inferred_bounds(r.tokens, parsed);
  }
  return 0;
}

}  // namespace purgify::fuzz
