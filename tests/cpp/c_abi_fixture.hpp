// A token buffer as the Rust shim hands it to the C ABI, made from source.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "derive_fixture.hpp"
#include "entry/c_abi.h"
#include "syntax/tree/token.hpp"

namespace purgify::testing {

struct Buffer {
  std::vector<PurgifyToken> toks;
  std::string text;
  std::uint32_t nspans = 1;

  // The tokens as they are, with `nspans` span ids known.
  Buffer(const syntax::TokenStream& tokens, std::uint32_t nspans_known) : nspans(nspans_known) {
    toks.resize(tokens.toks.size());
    if (!toks.empty()) {
      std::memcpy(toks.data(), tokens.toks.data(), toks.size() * sizeof(PurgifyToken));
    }
    text = tokens.text;
  }
  explicit Buffer(std::string_view source) {
    Lexed lexed(source);
    toks.resize(lexed.tokens.toks.size());
    if (!toks.empty()) {
      std::memcpy(toks.data(), lexed.tokens.toks.data(), toks.size() * sizeof(PurgifyToken));
    }
    text = lexed.tokens.text;
    nspans = lexed.map.count();
  }
};

// The answer, copied out, with the output freed. Identifiers are turned
// back into the core's form (`r#` in the text, no flags); `marks` keeps the
// flag of each token.
struct AbiAnswer {
  int status = -1;
  syntax::TokenStream tokens;
  std::vector<std::uint8_t> marks;
  std::string text;
};

inline AbiAnswer call_abi(std::uint32_t derive, const Buffer& b) {
  PurgifyOutput out;
  purgify_derive_expand(derive, b.toks.data(), b.toks.size(), b.text.data(), b.text.size(),
                        b.nspans, &out);
  AbiAnswer a;
  a.status = out.status;
  if (out.status == PURGIFY_STATUS_TOKENS) {
    a.tokens.toks.resize(out.ntoks);
    if (out.ntoks != 0)
      std::memcpy(a.tokens.toks.data(), out.toks, out.ntoks * sizeof(PurgifyToken));
    for (syntax::Token& t : a.tokens.toks) {
      a.marks.push_back(t.flag);
      if (t.kind != syntax::TokenKind::Ident) continue;
      std::string_view s(out.text + t.off, t.len);
      t.off = static_cast<std::uint32_t>(a.tokens.text.size());
      if (t.flag & PURGIFY_IDENT_RAW) a.tokens.text += "r#";
      a.tokens.text += s;
      t.len = static_cast<std::uint32_t>(a.tokens.text.size() - t.off);
      t.flag = 0;
    }
    // Literal texts stay where they were: the pool is kept after the rebuilt
    // identifier texts.
    std::uint32_t shift = static_cast<std::uint32_t>(a.tokens.text.size());
    a.tokens.text.append(out.text, out.text_len);
    for (syntax::Token& t : a.tokens.toks) {
      if (t.kind == syntax::TokenKind::Literal) t.off += shift;
    }
  } else {
    a.text.assign(out.text, out.text_len);
  }
  purgify_derive_free(&out);
  EXPECT_EQ(out.owner, nullptr);
  EXPECT_EQ(out.ntoks, 0u);
  return a;
}

}  // namespace purgify::testing
