// The caller's token buffer: checked field by field before the core reads it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "entry/abi_checks.hpp"
#include "entry/group_walk.hpp"

namespace purgify::entry {

namespace {

// Checks token `i` on its own; false with `err` filled when it is wrong. Texts are
// not judged here: the core copies them without reading them as Rust, and
// the answer check refuses what the compiler would not take.
bool check_input_token(const PurgifyToken& t, std::size_t i, std::size_t text_len,
                       std::uint32_t nspans, syntax::Error& err) {
  if (t.reserved != 0) return token_problem(err, i, "reserved byte is not zero");
  if (t.span >= nspans) return token_problem(err, i, "span id out of range");
  switch (t.kind) {
    case PURGIFY_KIND_IDENT:
    case PURGIFY_KIND_LITERAL:
      if (t.flag != 0 || t.ch != 0)
        return token_problem(err, i, "flag or character set on an identifier or literal");
      if (t.open != 0 || t.close != 0 || t.size != 0)
        return token_problem(err, i, "group fields set on a leaf");
      if (t.len == 0) return token_problem(err, i, "empty identifier or literal text");
      if (t.off > text_len || t.len > text_len - t.off)
        return token_problem(err, i, "text range outside the buffer");
      return true;
    case PURGIFY_KIND_PUNCT:
      if (t.flag > PURGIFY_SPACING_JOINT) return token_problem(err, i, "unknown spacing");
      if (!is_punct_char(t.ch)) return token_problem(err, i, "not a punctuation character");
      if (t.open != 0 || t.close != 0 || t.size != 0)
        return token_problem(err, i, "group fields set on a leaf");
      if (t.off != 0 || t.len != 0) return token_problem(err, i, "text set on a punctuation mark");
      return true;
    case PURGIFY_KIND_GROUP:
      if (t.flag > PURGIFY_DELIM_NONE) return token_problem(err, i, "unknown delimiter");
      if (t.ch != 0) return token_problem(err, i, "character set on a group");
      if (t.open >= nspans || t.close >= nspans)
        return token_problem(err, i, "span id out of range");
      if (t.off != 0 || t.len != 0) return token_problem(err, i, "text set on a group");
      return true;
    default: return token_problem(err, i, "unknown token kind");
  }
}

}  // namespace

bool load_input(const PurgifyToken* toks, std::size_t ntoks, const char* text, std::size_t text_len,
                std::uint32_t nspans, syntax::TokenStream& out,
                std::vector<std::string_view>& unicode_idents, syntax::Error& err) {
  if (ntoks > UINT32_MAX || text_len > UINT32_MAX) return buffer_problem(err, "input too large");
  if ((ntoks != 0 && toks == nullptr) || (text_len != 0 && text == nullptr)) {
    return buffer_problem(err, "null buffer");
  }
  if (nspans == 0) return buffer_problem(err, "empty span table");
  // Room first: a count larger than the buffer fails here, before any read.
  out.toks.reserve(ntoks);
  GroupWalk walk(ntoks);
  for (std::size_t i = 0; i < ntoks; ++i) {
    walk.enter(i);
    const PurgifyToken& t = toks[i];
    if (!check_input_token(t, i, text_len, nspans, err)) return false;
    if (t.kind == PURGIFY_KIND_GROUP) {
      if (!walk.open(i, t.size)) return token_problem(err, i, kGroupPastParent);
    } else if (t.kind == PURGIFY_KIND_IDENT && has_non_ascii({text + t.off, t.len})) {
      unicode_idents.emplace_back(text + t.off, t.len);
    }
  }
  // Same layout, field by field (asserted in c_abi.cpp).
  out.toks.resize(ntoks);
  if (ntoks != 0) std::memcpy(out.toks.data(), toks, ntoks * sizeof(PurgifyToken));
  out.text.assign(text == nullptr ? "" : text, text_len);
  return true;
}

}  // namespace purgify::entry
