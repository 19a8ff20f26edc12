/*
 * Takes one derive from input tokens to an EntryResult. run_derive picks the entry, and both
 * entries go through run_entry, which parses the tokens and moves the parsed input into the
 * expansion. A parse failure comes back as ordinary tokens under Kind::Tokens, while a stop fills
 * the message, kind and span instead.
 */
#include "entry/entry.hpp"

#include <utility>

#include "base/stop.hpp"
#include "entry/entry_internal.hpp"
#include "expand/on_drop.hpp"
#include "expand/purgify.hpp"

namespace purgify::entry {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::TokenStream;

// The path and `!` carry the error's start span and the braced message its end span, so the
// invocation as a whole covers the faulty range.
TokenStream compile_error_tokens(const syntax::Error& err) {
  TokenStream out;
  out.punct(':', Spacing::Joint, err.start);
  out.punct(':', Spacing::Alone, err.start);
  out.ident("core", err.start);
  out.punct(':', Spacing::Joint, err.start);
  out.punct(':', Spacing::Alone, err.start);
  out.ident("compile_error", err.start);
  out.punct('!', Spacing::Alone, err.start);
  syntax::TokenIndex group = out.open_group(Delimiter::Brace, err.end, err.end, err.end);
  out.string_literal(err.message, err.end);
  out.close_group(group);
  return out;
}

EntryResult run_entry(TokenStream input, Expansion expansion) {
  EntryResult result;
  syntax::DeriveInput parsed;
  syntax::Error err;
  if (!syntax::parse_derive_input(std::move(input), parsed, err)) {
    result.tokens = compile_error_tokens(err);
    return result;
  }
  // Only a stop is answered here; anything else is the C ABI layer's.
  try {
    // Exceptions other than Stop pass through to the catch clauses of purgify_derive_expand.
    result.tokens = expansion(std::move(parsed));
  } catch (const purgify::Stop& s) {
    result.kind = EntryResult::Kind::Stop;
    result.tokens = TokenStream();
    result.message = s.message;
    result.stop_kind = s.kind;
    result.stop_span = s.span;
  }
  return result;
}

EntryResult derive_purgify(TokenStream input) {
  return run_entry(std::move(input), expand::derive_purgify_impl);
}

EntryResult derive_purgify_on_drop(TokenStream input) {
  return run_entry(std::move(input), expand::derive_purgify_on_drop_impl);
}

// Any value but Purgify runs the on-drop derive, so the id must be checked before the cast to
// Derive.
EntryResult run_derive(Derive derive, TokenStream input) {
  return derive == Derive::Purgify ? derive_purgify(std::move(input))
                                   : derive_purgify_on_drop(std::move(input));
}

}  // namespace purgify::entry
