// The C ABI entry: checks the caller's token buffer, runs one derive, checks
// its answer and hands back tokens or a message. No C++ exception leaves this
// file.
#include "entry/c_abi.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/stop.hpp"
#include "entry/abi_checks.hpp"
#include "entry/entry.hpp"
#include "syntax/tree/token.hpp"

namespace {

using purgify::syntax::Token;
using purgify::syntax::TokenStream;

// The output array is the core's own token array, read by the caller as
// PurgifyToken: the two layouts must agree field by field.
static_assert(sizeof(Token) == 28 && sizeof(PurgifyToken) == 28);
static_assert(std::is_standard_layout_v<Token> && std::is_trivially_copyable_v<Token>);
static_assert(offsetof(Token, kind) == offsetof(PurgifyToken, kind));
static_assert(offsetof(Token, flag) == offsetof(PurgifyToken, flag));
static_assert(offsetof(Token, ch) == offsetof(PurgifyToken, ch));
static_assert(offsetof(Token, reserved) == offsetof(PurgifyToken, reserved));
static_assert(offsetof(Token, span) == offsetof(PurgifyToken, span));
static_assert(offsetof(Token, open) == offsetof(PurgifyToken, open));
static_assert(offsetof(Token, close) == offsetof(PurgifyToken, close));
static_assert(offsetof(Token, size) == offsetof(PurgifyToken, size));
static_assert(offsetof(Token, off) == offsetof(PurgifyToken, off));
static_assert(offsetof(Token, len) == offsetof(PurgifyToken, len));

// The codes of the header are the core's own enums, so that tokens cross
// as they are.
using purgify::syntax::Delimiter;
using purgify::syntax::Spacing;
using purgify::syntax::TokenKind;
static_assert(static_cast<int>(TokenKind::Ident) == PURGIFY_KIND_IDENT);
static_assert(static_cast<int>(TokenKind::Punct) == PURGIFY_KIND_PUNCT);
static_assert(static_cast<int>(TokenKind::Literal) == PURGIFY_KIND_LITERAL);
static_assert(static_cast<int>(TokenKind::Group) == PURGIFY_KIND_GROUP);
static_assert(static_cast<int>(Spacing::Alone) == PURGIFY_SPACING_ALONE);
static_assert(static_cast<int>(Spacing::Joint) == PURGIFY_SPACING_JOINT);
static_assert(static_cast<int>(Delimiter::Parenthesis) == PURGIFY_DELIM_PARENTHESIS);
static_assert(static_cast<int>(Delimiter::Brace) == PURGIFY_DELIM_BRACE);
static_assert(static_cast<int>(Delimiter::Bracket) == PURGIFY_DELIM_BRACKET);
static_assert(static_cast<int>(Delimiter::None) == PURGIFY_DELIM_NONE);
static_assert(purgify::syntax::to_u32(purgify::syntax::kCallSite) == PURGIFY_SPAN_CALL_SITE);

constexpr std::string_view kInternal = PURGIFY_INTERNAL_ERROR_PREFIX;
// Used when not even the message can be allocated.
constexpr std::string_view kOutOfMemory = PURGIFY_INTERNAL_ERROR_PREFIX "out of memory";

// Everything the output points into; freed by purgify_derive_free.
struct Owner {
  TokenStream tokens;
  std::string message;
};

void set_message(PurgifyOutput* out, std::int32_t status, std::string message) {
  auto* owner = new Owner;
  owner->message = std::move(message);
  out->status = status;
  out->text = owner->message.data();
  out->text_len = owner->message.size();
  out->owner = owner;
}

// Never throws: falls back to a static message when allocation fails.
void set_internal_error(PurgifyOutput* out, std::string_view what) noexcept {
  try {
    std::string message(kInternal);
    message.append(what);
    set_message(out, PURGIFY_STATUS_INTERNAL_ERROR, std::move(message));
  } catch (...) {
    out->status = PURGIFY_STATUS_INTERNAL_ERROR;
    out->text = kOutOfMemory.data();
    out->text_len = kOutOfMemory.size();
    out->owner = nullptr;
  }
}

void expand(std::uint32_t derive, const PurgifyToken* toks, std::size_t ntoks, const char* text,
            std::size_t text_len, std::uint32_t nspans, PurgifyOutput* out) {
  namespace entry = purgify::entry;
  if (derive != PURGIFY_DERIVE_PURGIFY && derive != PURGIFY_DERIVE_PURGIFY_ON_DROP) {
    set_internal_error(out, "unknown derive " + std::to_string(derive));
    return;
  }
  TokenStream input;
  std::vector<std::string_view> unicode_idents;
  purgify::syntax::Error problem;
  if (!entry::load_input(toks, ntoks, text, text_len, nspans, input, unicode_idents, problem)) {
    set_internal_error(out, "malformed token buffer: " + problem.message);
    return;
  }
  entry::EntryResult result =
      entry::run_derive(static_cast<entry::Derive>(derive), std::move(input));
  if (result.kind == entry::EntryResult::Kind::Stop) {
    set_message(out, PURGIFY_STATUS_STOP, std::move(result.message));
    return;
  }
  if (!entry::check_answer(result.tokens, nspans, unicode_idents, problem)) {
    set_internal_error(out, "malformed answer: " + problem.message);
    return;
  }
  auto* owner = new Owner;
  owner->tokens = std::move(result.tokens);
  const TokenStream& ts = owner->tokens;
  out->status = PURGIFY_STATUS_TOKENS;
  // Same layout, asserted above; the caller only reads through this pointer.
  out->toks = reinterpret_cast<const PurgifyToken*>(ts.toks.data());
  out->ntoks = ts.toks.size();
  out->text = ts.text.data();
  out->text_len = ts.text.size();
  out->owner = owner;
}

}  // namespace

extern "C" void purgify_derive_expand(uint32_t derive, const PurgifyToken* toks, size_t ntoks,
                                      const char* text, size_t text_len, uint32_t nspans,
                                      PurgifyOutput* out) {
  if (out == nullptr) return;
  *out = PurgifyOutput{};
  try {
    expand(derive, toks, ntoks, text, text_len, nspans, out);
  } catch (const purgify::Stop& s) {
    // The entry layer turns stops into results; this is only a safety net.
    try {
      set_message(out, PURGIFY_STATUS_STOP, s.message);
    } catch (...) {
      set_internal_error(out, "out of memory");
    }
  } catch (const std::bad_alloc&) {
    set_internal_error(out, "out of memory");
  } catch (const std::exception& e) {
    set_internal_error(out, e.what());
  } catch (...) {
    set_internal_error(out, "unexpected exception");
  }
}

extern "C" void purgify_derive_free(PurgifyOutput* out) {
  if (out == nullptr) return;
  delete static_cast<Owner*>(out->owner);
  *out = PurgifyOutput{};
}
