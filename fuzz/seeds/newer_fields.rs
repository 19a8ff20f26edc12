struct S { #[a] pub unsafe a: u8 = 1 + 2, b: [u8; 2] = [0; 2], }
