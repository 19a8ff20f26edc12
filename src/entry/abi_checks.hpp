// The checks on both sides of the C ABI: the caller's buffer before the core
// reads it, and the core's answer before it is handed out. The answer check
// is what the Rust shim relies on: it makes tokens from the answer without
// looking at a byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/chars.hpp"
#include "entry/c_abi.h"
#include "syntax/tree/error.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::entry {

// How the compiler takes an identifier's text (`r#` included).
struct IdentForm {
  bool valid = false;
  bool raw = false;
  // Not ASCII: valid only if the compiler says so, unless the input held it.
  bool unicode = false;
};

// True when the text has a byte outside ASCII.
inline bool has_non_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// True for a non-empty run of ASCII identifier characters that does not
// start with a digit.
[[gnu::always_inline]] inline bool is_plain_ascii_ident(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  bool plain = !s.empty() && !chars::is_digit(p[0]);
  for (std::size_t i = 0; plain && i < s.size(); ++i) {
    plain = chars::kBytes.id_continue[p[i]];
  }
  return plain;
}

// The form of any other text (abi_ident.cpp).
IdentForm ident_form_not_plain(std::string_view text);

// The form of an identifier's text; `valid` is false when the text is
// certainly not one that the compiler's `Ident::new`/`Ident::new_raw`
// accepts (or is not UTF-8). Nearly every identifier is plain ASCII and is
// settled here in one pass without a call: this runs for every identifier
// of an answer, at the shipped optimisation level, which inlines little.
[[gnu::always_inline]] inline IdentForm ident_form(std::string_view text) {
  if (!is_plain_ascii_ident(text)) return ident_form_not_plain(text);
  IdentForm form;
  form.valid = true;
  return form;
}

bool is_punct_char(char c);

// The caller's buffer, checked and copied into `out`. `unicode_idents` gets
// the texts of its non-ASCII identifiers (views into `text`). False when it
// is malformed, with what is wrong (and the token's index) in `err`.
bool load_input(const PurgifyToken* toks, std::size_t ntoks, const char* text, std::size_t text_len,
                std::uint32_t nspans, syntax::TokenStream& out,
                std::vector<std::string_view>& unicode_idents, syntax::Error& err);

// Checks the core's answer and marks its identifiers for the caller: the
// raw ones lose their `r#` from the text range and get PURGIFY_IDENT_RAW; the
// non-ASCII ones that the input did not hold, and a macro's `$crate`, get
// PURGIFY_IDENT_UNVERIFIED. False when it is malformed, with what is wrong
// (and the token's index) in `err`.
bool check_answer(syntax::TokenStream& answer, std::uint32_t nspans,
                  const std::vector<std::string_view>& unicode_idents, syntax::Error& err);

}  // namespace purgify::entry
