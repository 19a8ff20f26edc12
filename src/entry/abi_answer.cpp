// The core's answer, checked before the caller makes the compiler's tokens
// from it: every invariant that `Ident::new`, `Punct::new` and `Group::new`
// need holds afterwards, and each identifier says how it is to be made.
// Literal texts are judged by the compiler (`Literal::from_str` fails
// without panicking).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry/abi_checks.hpp"
#include "syntax/lex/chars.hpp"

namespace purgify::entry {

namespace {

using syntax::Token;
using syntax::TokenKind;

constexpr const char* kNotAnIdent = "is not a valid identifier";

// The non-empty text of an identifier or literal, if it lies in the pool.
bool text_in_pool(const Token& t, std::string_view pool) {
  return t.len != 0 && t.off <= pool.size() && t.len <= pool.size() - t.off;
}

// Checks and marks one identifier; returns what is wrong, or nullptr.
const char* mark_ident(Token& t, std::string_view pool,
                       const std::vector<std::string_view>& unicode_idents) {
  if (!text_in_pool(t, pool)) return "bad text range";
  // Nearly every identifier is plain ASCII: one pass, no calls (the shipped
  // optimisation level inlines little).
  const auto* p = reinterpret_cast<const unsigned char*>(pool.data()) + t.off;
  bool plain = p[0] < '0' || p[0] > '9';
  for (std::uint32_t i = 0; plain && i < t.len; ++i) {
    plain = syntax::lexer_detail::kBytes.id_continue[p[i]];
  }
  if (plain) {
    t.flag = 0;
    return nullptr;
  }
  std::string_view s(pool.data() + t.off, t.len);
  IdentForm form = ident_form(s);
  if (!form.valid) {
    // Shown with its text only if that is UTF-8: the message goes to the compiler.
    bool utf8 = syntax::lexer_detail::invalid_utf8_at(s) == std::string_view::npos;
    return utf8 ? kNotAnIdent : "text is not UTF-8";
  }
  t.flag = 0;
  if (form.unicode) {
    bool known = false;
    for (std::string_view k : unicode_idents) known = known || k == s;
    if (!known) t.flag |= PURGIFY_IDENT_UNVERIFIED;
  }
  if (form.raw) {
    t.flag |= PURGIFY_IDENT_RAW;
    t.off += 2;
    t.len -= 2;
  }
  return nullptr;
}

// Checks (and marks) one token; `limit` is the end of its parent group.
const char* check_token(Token& t, std::size_t i, std::size_t limit, std::string_view pool,
                        std::uint32_t nspans, const std::vector<std::string_view>& unicode_idents) {
  if (t.span >= nspans) return "span id out of range";
  switch (t.kind) {
    case TokenKind::Ident: return mark_ident(t, pool, unicode_idents);
    case TokenKind::Literal:
      if (!text_in_pool(t, pool)) return "bad text range";
      if (syntax::lexer_detail::invalid_utf8_at({pool.data() + t.off, t.len}) !=
          std::string_view::npos) {
        return "text is not UTF-8";
      }
      return nullptr;
    case TokenKind::Punct:
      if (t.flag > PURGIFY_SPACING_JOINT) return "unknown spacing";
      if (!is_punct_char(t.ch)) return "not a punctuation character";
      return nullptr;
    case TokenKind::Group:
      if (t.flag > PURGIFY_DELIM_NONE) return "unknown delimiter";
      if (t.size > limit - i - 1) return "group extends past its parent";
      return nullptr;
  }
  return "unknown token kind";
}

}  // namespace

std::string check_answer(syntax::TokenStream& answer, std::uint32_t nspans,
                         const std::vector<std::string_view>& unicode_idents) {
  const std::string_view pool = answer.text;
  std::vector<Token>& toks = answer.toks;
  if (toks.size() > UINT32_MAX || pool.size() > UINT32_MAX) return "answer too large";
  // The end of the innermost group around the current token, and those of
  // the groups around it.
  std::size_t limit = toks.size();
  std::vector<std::size_t> outer;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    while (i == limit) {
      limit = outer.back();
      outer.pop_back();
    }
    if (const char* what = check_token(toks[i], i, limit, pool, nspans, unicode_idents)) {
      std::string message = "token " + std::to_string(i) + ": ";
      // Its text lies in the pool: that was checked first.
      if (what == kNotAnIdent)
        message += "`" + std::string(pool.substr(toks[i].off, toks[i].len)) + "` ";
      return message + what;
    }
    if (toks[i].kind == TokenKind::Group) {
      outer.push_back(limit);
      limit = i + 1 + toks[i].size;
    }
  }
  return {};
}

}  // namespace purgify::entry
