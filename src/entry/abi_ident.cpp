// Identifier texts as the compiler's `Ident::new` takes them, and the
// characters of its `Punct::new`.
#include <cstddef>
#include <string_view>

#include "base/chars.hpp"
#include "entry/abi_checks.hpp"
#include "syntax/tree/keywords.hpp"

namespace purgify::entry {

namespace {

// The White_Space property (Rust's `char::is_whitespace`), wider than the
// whitespace of source text.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

IdentForm ident_form_not_plain(std::string_view text) {
  IdentForm form;
  std::string_view name = text;
  if (name.size() >= 2 && name[0] == 'r' && name[1] == '#') {
    form.raw = true;
    name.remove_prefix(2);
    // Path keywords and `_` cannot be raw.
    if (name == "_" || syntax::is_path_keyword(name)) {
      return form;
    }
    if (is_plain_ascii_ident(name)) {
      form.valid = true;
      return form;
    }
  }
  // ASCII but not plain: not an identifier.
  if (!has_non_ascii(name)) return form;
  form.unicode = true;
  if (chars::invalid_utf8_at(name) != std::string_view::npos) return form;
  // Whatever the Unicode tables say, these never start or make up one.
  if (chars::is_digit(static_cast<unsigned char>(name[0]))) return form;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t len;
    char32_t c = chars::decode(name, i, len);
    if (is_white_space(c) ||
        (c < 0x80 && !chars::ascii_id_continue(static_cast<unsigned char>(c)))) {
      return form;
    }
    i += len;
  }
  form.valid = true;
  return form;
}

bool is_punct_char(char c) {
  switch (c) {
#define PURGIFY_PUNCT(ch, name) case ch:
#include "syntax/tree/punct_chars.def"
#undef PURGIFY_PUNCT
    return true;
    default: return false;
  }
}

}  // namespace purgify::entry
