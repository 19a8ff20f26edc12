#include "expand/on_drop.hpp"

#include "attrs/attr_walk.hpp"
#include "expand/fields.hpp"
#include "expand/generics.hpp"
#include "expand/impl_tokens.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::DeriveInput;
using syntax::TokenIndex;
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

// `#[doc(hidden)] impl ... ::purgify::PurgifyOnDrop for NAME ... {}`
void append_on_drop_marker(TokenStream& out, const DeriveInput& input, const GenericsSplit& split) {
  append_doc_hidden(out);
  ImplHeader header = append_impl_start(out, split);
  append_runtime_path(out, "PurgifyOnDrop");
  append_impl_for(out, input, split, header);
  out.close_group(out.open_group(Delimiter::Brace));
}

TokenStream derive_purgify_on_drop_impl(DeriveInput input) {
  TokenStream method;
  method.ident("purgify_or_on_drop");
  // The walk reads the lists of fields and variants, not the type's own.
  // Only the body can stop (a union, a misused `#[purgify(...)]`), and then
  // nothing of the output is kept.
  attrs::AttrRecord record(input);
  attrs::walk_attrs(input, record, nullptr);
  GenericsSplit split = split_generics(input);
  TokenStream out;
  reserve_output(out, input);
  ImplHeader header = append_impl_start(out, split);
  out.ident("Drop");
  append_impl_for(out, input, split, header);
  TokenIndex items = out.open_group(Delimiter::Brace);
  TokenIndex block = open_method(out, "drop");
  append_use_internal(out, "AssertPurgify");
  append_use_internal(out, "AssertPurgifyOnDrop");
  append_fields(out, input, method, record);
  out.close_group(block);
  out.close_group(items);
  append_on_drop_marker(out, input, split);
  return out;
}

}  // namespace purgify::expand
