struct X { a: [u8; { let (a, b): (u8, u8) = (1, 2); let Some(c) = d else { return; }; fn f() {} struct Inner; a + b }] }
