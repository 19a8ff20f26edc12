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

#include "entry/c_abi.h"
#include "syntax/tree/token.hpp"

namespace purgify::entry {

// How the compiler takes an identifier's text (`r#` included).
struct IdentForm {
  bool valid = false;
  bool raw = false;
  // Not ASCII: valid only if the compiler says so, unless the input held it.
  bool unicode = false;
};

// The form of an identifier's text; `valid` is false when the text is
// certainly not one that the compiler's `Ident::new`/`Ident::new_raw`
// accepts (or is not UTF-8).
IdentForm ident_form(std::string_view text);

bool is_punct_char(char c);

// The caller's buffer, checked and copied into `out`. `unicode_idents` gets
// the texts of its non-ASCII identifiers (views into `text`). Returns what is
// wrong, with the token's index, or an empty string.
std::string load_input(const PurgifyToken* toks, std::size_t ntoks, const char* text,
                       std::size_t text_len, std::uint32_t nspans, syntax::TokenStream& out,
                       std::vector<std::string_view>& unicode_idents);

// Checks the core's answer and marks its identifiers for the caller: the
// raw ones lose their `r#` from the text range and get PURGIFY_IDENT_RAW; the
// non-ASCII ones that the input did not hold get PURGIFY_IDENT_UNVERIFIED.
// Returns what is wrong, with the token's index, or an empty string.
std::string check_answer(syntax::TokenStream& answer, std::uint32_t nspans,
                         const std::vector<std::string_view>& unicode_idents);

}  // namespace purgify::entry
