#include "expand/on_drop.hpp"

#include <utility>

#include "expand/fields.hpp"
#include "expand/impl_tokens.hpp"
#include "syntax/generics.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::DeriveInput;
using syntax::GenericsSplit;
using syntax::TokenStream;

namespace {

// `use ::purgify::__internal::TRAIT;`
void append_use_internal(TokenStream& out, std::string_view trait) {
  out.ident("use");
  out.op("::");
  out.ident("purgify");
  out.op("::");
  out.ident("__internal");
  out.op("::");
  out.ident(trait);
  out.punct(';');
}

}  // namespace

TokenStream derive_purgify_on_drop_impl(DeriveInput input) {
  TokenStream method;
  method.ident("purgify_or_on_drop");
  // The body comes first: a union or a misused skip marker stops here,
  // before anything else is made.
  TokenStream body = generate_fields(input, std::move(method));
  GenericsSplit split = syntax::split_generics(input);

  TokenStream drop_trait;
  drop_trait.ident("Drop");
  TokenStream block;
  append_use_internal(block, "AssertPurgify");
  append_use_internal(block, "AssertPurgifyOnDrop");
  block.append(body);

  TokenStream out;
  append_impl_header(out, input, split, drop_trait);
  std::uint32_t items = out.open_group(Delimiter::Brace);
  append_method(out, "drop", block);
  out.close_group(items);
  out.append(impl_purgify_on_drop(input));
  return out;
}

TokenStream impl_purgify_on_drop(const DeriveInput& input) {
  GenericsSplit split = syntax::split_generics(input);
  TokenStream marker;
  append_runtime_path(marker, "PurgifyOnDrop");
  TokenStream out;
  append_doc_hidden(out);
  append_impl_header(out, input, split, marker);
  out.close_group(out.open_group(Delimiter::Brace));
  return out;
}

}  // namespace purgify::expand
