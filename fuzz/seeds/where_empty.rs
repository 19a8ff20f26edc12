struct S where { a: u8 }
