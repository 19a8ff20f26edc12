#include "expand/on_drop.hpp"

#include <utility>

#include "expand/fields.hpp"
#include "syntax/generics.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::DeriveInput;
using syntax::GenericsSplit;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

// `impl IMPL_GENERICS <trait> for NAME TYPE_GENERICS WHERE_CLAUSE`, with the
// trait written by `trait_path`.
void append_impl_header(TokenStream& out, const DeriveInput& input, const GenericsSplit& split,
                        void (*trait_path)(TokenStream&)) {
  out.ident("impl");
  out.append(split.impl_generics);
  trait_path(out);
  out.ident("for");
  out.append_tree(input.stream(), input.root->token(slot::DeriveInput::ident));
  out.append(split.type_generics);
  out.append(split.where_clause);
}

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

void append_doc_hidden(TokenStream& out) {
  out.punct('#');
  std::uint32_t bracket = out.open_group(Delimiter::Bracket);
  out.ident("doc");
  std::uint32_t paren = out.open_group(Delimiter::Parenthesis);
  out.ident("hidden");
  out.close_group(paren);
  out.close_group(bracket);
}

}  // namespace

TokenStream derive_purgify_on_drop_impl(DeriveInput input) {
  TokenStream method;
  method.ident("purgify_or_on_drop");
  // The body comes first: a union or a misused skip marker stops here,
  // before anything else is made.
  TokenStream body = generate_fields(input, std::move(method));
  GenericsSplit split = syntax::split_generics(input);

  TokenStream out;
  append_impl_header(out, input, split, [](TokenStream& s) { s.ident("Drop"); });
  std::uint32_t impl_body = out.open_group(Delimiter::Brace);
  out.ident("fn");
  out.ident("drop");
  std::uint32_t args = out.open_group(Delimiter::Parenthesis);
  out.punct('&');
  out.ident("mut");
  out.ident("self");
  out.close_group(args);
  std::uint32_t block = out.open_group(Delimiter::Brace);
  append_use_internal(out, "AssertPurgify");
  append_use_internal(out, "AssertPurgifyOnDrop");
  out.append(body);
  out.close_group(block);
  out.close_group(impl_body);

  out.append(impl_purgify_on_drop(input));
  return out;
}

TokenStream impl_purgify_on_drop(const DeriveInput& input) {
  GenericsSplit split = syntax::split_generics(input);
  TokenStream out;
  append_doc_hidden(out);
  append_impl_header(out, input, split, [](TokenStream& s) {
    s.op("::");
    s.ident("purgify");
    s.op("::");
    s.ident("PurgifyOnDrop");
  });
  out.close_group(out.open_group(Delimiter::Brace));
  return out;
}

}  // namespace purgify::expand
