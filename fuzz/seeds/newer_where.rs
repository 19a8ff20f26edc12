struct S<T> where T::Item = u8, <T as Tr>::A == u8, #[cfg(x)] T: Copy, /// doc
 'a: 'b, T::method(..): Send, unsafe<'a> &'a T: Copy { a: T }
