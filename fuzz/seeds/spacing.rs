struct S<#[a]'a, #[b]T, 'b>(&'a T, &'b T) where T: A<B>;
