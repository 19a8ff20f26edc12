#include "expand/purgify.hpp"

#include "attrs/purgify_attrs.hpp"
#include "expand/fields.hpp"
#include "expand/generics.hpp"
#include "expand/impl_tokens.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::TokenIndex;
using syntax::TokenStream;

namespace {

// `#[doc(hidden)] impl ... Drop for NAME ... { fn drop(&mut self) { self.purgify() } }`
void append_drop_impl(TokenStream& out, const syntax::DeriveInput& input,
                      const GenericsSplit& split) {
  append_doc_hidden(out);
  ImplHeader header = append_impl_start(out, split);
  out.ident("Drop");
  append_impl_for(out, input, split, header);
  TokenIndex items = out.open_group(Delimiter::Brace);
  TokenIndex block = open_method(out, "drop");
  out.ident("self");
  out.punct('.');
  out.ident("purgify");
  out.close_group(out.open_group(Delimiter::Parenthesis));
  out.close_group(block);
  out.close_group(items);
}

}  // namespace

TokenStream derive_purgify_impl(syntax::DeriveInput input) {
  // Every option error stops here, before anything is generated. The body
  // is built from the record of this walk.
  attrs::AttrRecord record(input);
  attrs::PurgifyAttrs options = attrs::PurgifyAttrs::parse(input, record);

  GenericsCopy generics(input);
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
  GenericsSplit split = generics.split();

  TokenStream method_tokens;
  method_tokens.ident("purgify");
  TokenStream out;
  reserve_output(out, input);
  ImplHeader header = append_impl_start(out, split);
  append_runtime_path(out, "Purgify");
  append_impl_for(out, input, split, header);
  TokenIndex items = out.open_group(Delimiter::Brace);
  TokenIndex block = open_method(out, "purgify");
  append_fields(out, input, method_tokens, record);
  out.close_group(block);
  out.close_group(items);
  if (options.drop_flag) append_drop_impl(out, input, split);
  return out;
}

}  // namespace purgify::expand
