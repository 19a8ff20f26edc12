struct M { a: vec_of!(u8), b: [u8; size_of!(u64)], c: Wrap<m![x]> }
