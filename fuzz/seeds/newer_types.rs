struct S<'a, T: [const] Tr + Tr2<method(..): Send>>(Box<dyn 'a + Send>, fn(mut x: u8, &y: u8), unsafe<'b> &'b T, Foo<const { N + 1 }>, impl 'a + 'static, T::method(..));
