#include "expand/purgify.hpp"

#include <utility>

#include "attrs/purgify_attrs.hpp"
#include "expand/fields.hpp"
#include "expand/impl_tokens.hpp"
#include "syntax/generics.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::TokenStream;

namespace {

// `#[doc(hidden)] impl ... Drop for NAME ... { fn drop(&mut self) { self.purgify() } }`
TokenStream drop_impl(const syntax::DeriveInput& input, const syntax::GenericsSplit& split) {
  TokenStream drop_trait;
  drop_trait.ident("Drop");
  TokenStream call;
  call.ident("self");
  call.punct('.');
  call.ident("purgify");
  call.close_group(call.open_group(Delimiter::Parenthesis));

  TokenStream out;
  append_doc_hidden(out);
  append_impl_header(out, input, split, drop_trait);
  std::uint32_t items = out.open_group(Delimiter::Brace);
  append_method(out, "drop", call);
  out.close_group(items);
  return out;
}

}  // namespace

TokenStream derive_purgify_impl(syntax::DeriveInput input) {
  // Every option error stops here, before anything is generated.
  attrs::PurgifyAttrs options = attrs::PurgifyAttrs::parse(input);

  syntax::GenericsCopy generics(input);
  generics.ensure_where_clause();
  if (options.user_bounds.has_value()) {
    // The user's commas stay behind: the appends make the separators.
    const attrs::Bounds& bounds = *options.user_bounds;
    for (const attrs::Bounds::Range& p : bounds.predicates) {
      generics.append_predicate(bounds.tokens, p.begin, p.end);
    }
  } else {
    // `P: Purgify` with the bare trait name, resolved where the derive is used.
    for (const attrs::Ident& param : options.inferred_params) {
      TokenStream predicate;
      predicate.ident(param.text, param.span);
      predicate.punct(':');
      predicate.ident("Purgify");
      generics.append_predicate(predicate);
    }
  }
  syntax::GenericsSplit split = generics.split();

  TokenStream drop_part;
  if (options.drop_flag) drop_part = drop_impl(input, split);

  TokenStream method_tokens;
  method_tokens.ident("purgify");
  TokenStream body = generate_fields(input, std::move(method_tokens));

  TokenStream trait;
  append_runtime_path(trait, "Purgify");
  TokenStream out;
  append_impl_header(out, input, split, trait);
  std::uint32_t items = out.open_group(Delimiter::Brace);
  append_method(out, "purgify", body);
  out.close_group(items);
  out.append(drop_part);
  return out;
}

}  // namespace purgify::expand
