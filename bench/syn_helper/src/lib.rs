//! `#[derive(TypeCount)]`: a constant with the number of types a type
//! definition names, found with syn's visitor. Only there to be a syn-based
//! dependency of the user crates in bench/clean_build.py.

use quote::quote;
use syn::visit::Visit;
use syn::{parse_macro_input, DeriveInput, TypePath};

#[derive(Default)]
struct Types {
    count: usize,
    last: Option<TypePath>,
}

impl<'a> Visit<'a> for Types {
    fn visit_type_path(&mut self, path: &'a TypePath) {
        self.count += 1;
        // Comparing syn values needs its `extra-traits`.
        if self.last.as_ref() != Some(path) {
            self.last = Some(path.clone());
        }
        syn::visit::visit_type_path(self, path);
    }
}

#[proc_macro_derive(TypeCount)]
pub fn derive_type_count(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    let mut types = Types::default();
    types.visit_derive_input(&input);
    let name = &input.ident;
    let count = types.count;
    let (impl_generics, ty_generics, where_clause) = input.generics.split_for_impl();
    quote!(impl #impl_generics #name #ty_generics #where_clause { pub const TYPE_COUNT: usize = #count; }).into()
}
