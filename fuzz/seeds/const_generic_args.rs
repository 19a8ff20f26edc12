struct S<const N: usize> { a: Foo<{ N + 1 }>, b: Bar<3>, c: Baz<-1>, d: Qux<true>, e: [u8; N] }
