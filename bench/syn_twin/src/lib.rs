//! `Purgify` and `PurgifyOnDrop` on syn and quote: the same options (`skip`,
//! `bound`, `drop`), the same bound inference and the same generated shape as
//! purgify_derive, to compare what the two cost to build.

use proc_macro2::TokenStream;
use quote::{format_ident, quote};
use syn::parse::Parser;
use syn::punctuated::Punctuated;
use syn::{
    parse_macro_input, Attribute, Data, DeriveInput, Fields, GenericParam, Ident, Lit, Meta,
    NestedMeta, Token, Type, WherePredicate,
};

#[proc_macro_derive(Purgify, attributes(purgify))]
pub fn derive_purgify(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    purgify(input).unwrap_or_else(|e| e.to_compile_error()).into()
}

#[proc_macro_derive(PurgifyOnDrop, attributes(purgify))]
pub fn derive_purgify_on_drop(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    on_drop(input).unwrap_or_else(|e| e.to_compile_error()).into()
}

#[derive(Default)]
struct Options {
    skip: bool,
    drop: bool,
    bound: Option<Punctuated<WherePredicate, Token![,]>>,
}

fn options(attrs: &[Attribute]) -> syn::Result<Options> {
    let mut out = Options::default();
    for attr in attrs.iter().filter(|a| a.path.is_ident("purgify")) {
        let list = match attr.parse_meta()? {
            Meta::List(list) => list,
            other => return Err(syn::Error::new_spanned(other, "expected #[purgify(...)]")),
        };
        for nested in list.nested {
            match nested {
                NestedMeta::Meta(Meta::Path(p)) if p.is_ident("skip") => out.skip = true,
                NestedMeta::Meta(Meta::Path(p)) if p.is_ident("drop") => out.drop = true,
                NestedMeta::Meta(Meta::NameValue(nv)) if nv.path.is_ident("bound") => match nv.lit {
                    Lit::Str(s) => {
                        let parser = Punctuated::<WherePredicate, Token![,]>::parse_terminated;
                        out.bound = Some(parser.parse_str(&s.value())?);
                    }
                    other => return Err(syn::Error::new_spanned(other, "expected a string")),
                },
                other => {
                    return Err(syn::Error::new_spanned(other, "unknown #[purgify] attribute type"))
                }
            }
        }
    }
    Ok(out)
}

/// `match self { Self::V { a, b, .. } => { a.METHOD(); b.METHOD(); } ... }`
fn body(input: &DeriveInput, method: &Ident) -> syn::Result<(TokenStream, Vec<Type>)> {
    let mut arms = Vec::new();
    let mut types = Vec::new();
    let mut arm = |path: TokenStream, fields: &Fields| -> syn::Result<()> {
        let mut names = Vec::new();
        let mut calls = Vec::new();
        for (i, field) in fields.iter().enumerate() {
            if options(&field.attrs)?.skip {
                continue;
            }
            let binding = format_ident!("__field_{}", i);
            let member = match &field.ident {
                Some(ident) => quote!(#ident),
                None => {
                    let index = syn::Index::from(i);
                    quote!(#index)
                }
            };
            names.push(quote!(#member: #binding));
            calls.push(quote!(#binding.#method();));
            types.push(field.ty.clone());
        }
        arms.push(quote!(#path { #(#names,)* .. } => { #(#calls)* }));
        Ok(())
    };
    match &input.data {
        Data::Struct(data) => arm(quote!(Self), &data.fields)?,
        Data::Enum(data) => {
            for variant in &data.variants {
                if options(&variant.attrs)?.skip {
                    continue;
                }
                let name = &variant.ident;
                arm(quote!(Self::#name), &variant.fields)?;
            }
        }
        Data::Union(_) => return Err(syn::Error::new_spanned(&input.ident, "unions are not supported")),
    }
    Ok((quote!(#[allow(unreachable_code)] match self { #(#arms)* _ => {} }), types))
}

/// Whether `ty` names the parameter directly: `T`, `&T`, `[T; N]`, `(T, U)`.
fn names_directly(ty: &Type, param: &Ident) -> bool {
    match ty {
        Type::Path(p) => p.qself.is_none() && p.path.is_ident(param),
        Type::Reference(r) => names_directly(&r.elem, param),
        Type::Array(a) => names_directly(&a.elem, param),
        Type::Slice(s) => names_directly(&s.elem, param),
        Type::Paren(p) => names_directly(&p.elem, param),
        Type::Group(g) => names_directly(&g.elem, param),
        Type::Tuple(t) => t.elems.iter().any(|e| names_directly(e, param)),
        _ => false,
    }
}

fn purgify(mut input: DeriveInput) -> syn::Result<TokenStream> {
    let opts = options(&input.attrs)?;
    let (body, types) = body(&input, &format_ident!("purgify"))?;
    let params: Vec<Ident> = input
        .generics
        .params
        .iter()
        .filter_map(|p| match p {
            GenericParam::Type(t) => Some(t.ident.clone()),
            _ => None,
        })
        .collect();
    let where_clause = input.generics.make_where_clause();
    match opts.bound {
        Some(bound) => where_clause.predicates.extend(bound),
        None => {
            for param in params.iter().filter(|p| types.iter().any(|t| names_directly(t, p))) {
                where_clause.predicates.push(syn::parse_quote!(#param: Purgify));
            }
        }
    }
    let name = &input.ident;
    let (impl_generics, ty_generics, where_clause) = input.generics.split_for_impl();
    let drop = if opts.drop {
        quote! {
            #[doc(hidden)]
            impl #impl_generics Drop for #name #ty_generics #where_clause {
                fn drop(&mut self) { self.purgify() }
            }
        }
    } else {
        TokenStream::new()
    };
    Ok(quote! {
        impl #impl_generics ::purgify::Purgify for #name #ty_generics #where_clause {
            fn purgify(&mut self) { #body }
        }
        #drop
    })
}

fn on_drop(input: DeriveInput) -> syn::Result<TokenStream> {
    let (body, _) = body(&input, &format_ident!("purgify_or_on_drop"))?;
    let name = &input.ident;
    let (impl_generics, ty_generics, where_clause) = input.generics.split_for_impl();
    Ok(quote! {
        impl #impl_generics Drop for #name #ty_generics #where_clause {
            fn drop(&mut self) {
                use ::purgify::__internal::AssertPurgify;
                use ::purgify::__internal::AssertPurgifyOnDrop;
                #body
            }
        }
        #[doc(hidden)]
        impl #impl_generics ::purgify::PurgifyOnDrop for #name #ty_generics #where_clause {}
    })
}
