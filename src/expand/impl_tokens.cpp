#include "expand/impl_tokens.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::TokenStream;

void append_doc_hidden(TokenStream& out) {
  out.punct('#');
  std::uint32_t bracket = out.open_group(Delimiter::Bracket);
  out.ident("doc");
  std::uint32_t paren = out.open_group(Delimiter::Parenthesis);
  out.ident("hidden");
  out.close_group(paren);
  out.close_group(bracket);
}

void append_runtime_path(TokenStream& out, std::string_view name) {
  out.op("::");
  out.ident("purgify");
  out.op("::");
  out.ident(name);
}

void append_impl_header(TokenStream& out, const syntax::DeriveInput& input,
                        const syntax::GenericsSplit& split, const TokenStream& trait) {
  const std::uint32_t begin = out.size();
  out.ident("impl");
  out.append(split.impl_generics);
  const std::uint32_t trait_at = out.size();
  out.append(trait);
  out.ident("for");
  out.append_tree(input.stream(), input.root->token(syntax::slot::DeriveInput::ident));
  out.append(split.type_generics);
  const std::uint32_t where_at = out.size();
  out.append(split.where_clause);
  // The generics' last marks meet new neighbours here; the body's braces follow.
  const std::uint32_t seams[] = {trait_at, where_at};
  syntax::fit_seams(out, begin, seams, 2, true);
}

void append_method(TokenStream& out, std::string_view name, const TokenStream& body) {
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

}  // namespace purgify::expand
