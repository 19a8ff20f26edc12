struct A { a: [u8; (|x: usize| x + 1)(2)], b: [u8; [1, 2, 3].len()], c: [u8; { let v = 1..=3; 3 }] }
