#include "expand/purgify.hpp"

#include <utility>

#include "attrs/purgify_attrs.hpp"
#include "expand/fields.hpp"
#include "syntax/generics.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

// `impl IMPL_GENERICS TRAIT for NAME TYPE_GENERICS WHERE_CLAUSE`; TRAIT is
// written by `trait`.
template <class WriteTrait>
void impl_header(TokenStream& out, const syntax::DeriveInput& input,
                 const syntax::GenericsSplit& split, WriteTrait&& trait) {
  out.ident("impl");
  out.append(split.impl_generics);
  trait(out);
  out.ident("for");
  out.append_tree(input.stream(), input.root->token(slot::DeriveInput::ident));
  out.append(split.type_generics);
  out.append(split.where_clause);
}

// `fn NAME(&mut self) { BODY }`
void method(TokenStream& out, const char* name, const TokenStream& body) {
  out.ident("fn");
  out.ident(name);
  std::uint32_t params = out.open_group(Delimiter::Parenthesis);
  out.punct('&');
  out.ident("mut");
  out.ident("self");
  out.close_group(params);
  std::uint32_t block = out.open_group(Delimiter::Brace);
  out.append(body);
  out.close_group(block);
}

// `#[doc(hidden)] impl ... Drop for NAME ... { fn drop(&mut self) { self.purgify() } }`
TokenStream drop_impl(const syntax::DeriveInput& input, const syntax::GenericsSplit& split) {
  TokenStream out;
  out.punct('#');
  std::uint32_t attr = out.open_group(Delimiter::Bracket);
  out.ident("doc");
  std::uint32_t args = out.open_group(Delimiter::Parenthesis);
  out.ident("hidden");
  out.close_group(args);
  out.close_group(attr);

  impl_header(out, input, split, [](TokenStream& t) { t.ident("Drop"); });
  TokenStream call;
  call.ident("self");
  call.punct('.');
  call.ident("purgify");
  call.close_group(call.open_group(Delimiter::Parenthesis));
  std::uint32_t items = out.open_group(Delimiter::Brace);
  method(out, "drop", call);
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

  TokenStream out;
  impl_header(out, input, split, [](TokenStream& t) {
    t.op("::");
    t.ident("purgify");
    t.op("::");
    t.ident("Purgify");
  });
  std::uint32_t items = out.open_group(Delimiter::Brace);
  method(out, "purgify", body);
  out.close_group(items);
  out.append(drop_part);
  return out;
}

}  // namespace purgify::expand
