struct A { a: [u8; 4 * 8], b: [u8; { const N: usize = 3; N + 1 }], c: [u8; if true { 1 } else { 2 }], d: [u8; match 3 { 0 => 1, n if n > 2 => n, _ => 0 }] }
