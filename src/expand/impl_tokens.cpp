#include "expand/impl_tokens.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::TokenIndex;
using syntax::TokenStream;

void reserve_output(TokenStream& out, const syntax::DeriveInput& input) {
  // An expansion is a few times its input: every field twice, the header
  // and the generics once or twice, and some 60 tokens of its own.
  const TokenStream& in = input.stream();
  out.toks.reserve(4 * static_cast<std::size_t>(in.size()) + 64);
  out.text.reserve(4 * in.text.size() + 256);
}

void append_doc_hidden(TokenStream& out) {
  out.punct('#');
  TokenIndex bracket = out.open_group(Delimiter::Bracket);
  out.ident("doc");
  TokenIndex paren = out.open_group(Delimiter::Parenthesis);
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

ImplHeader append_impl_start(TokenStream& out, const GenericsSplit& split) {
  ImplHeader header;
  header.begin = out.end();
  out.ident("impl");
  out.append(split.impl_generics);
  header.trait_at = out.end();
  return header;
}

void append_impl_for(TokenStream& out, const syntax::DeriveInput& input, const GenericsSplit& split,
                     const ImplHeader& header) {
  out.ident("for");
  out.append_tree(input.stream(), input.root->token(syntax::slot::DeriveInput::ident));
  out.append(split.type_generics);
  const TokenIndex where_at = out.end();
  out.append(split.where_clause);
  // The generics' last marks meet new neighbours here; the body's braces follow.
  const TokenIndex seams[] = {header.trait_at, where_at};
  fit_seams(out, header.begin, seams, 2, true);
}

TokenIndex open_method(TokenStream& out, std::string_view name) {
  out.ident("fn");
  out.ident(name);
  TokenIndex params = out.open_group(Delimiter::Parenthesis);
  out.punct('&');
  out.ident("mut");
  out.ident("self");
  out.close_group(params);
  return out.open_group(Delimiter::Brace);
}

}  // namespace purgify::expand
