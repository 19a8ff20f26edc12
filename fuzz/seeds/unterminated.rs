struct S { a: [u8; 3 }
