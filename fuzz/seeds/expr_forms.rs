struct X { a: [u8; loop { break 1; }], b: [u8; unsafe { 3 }], c: [u8; async move { 1 }.await], d: [u8; x?.y.0.1], e: [u8; a as u8 as usize], f: [u8; !0 & -1 | 2 ^ 3 << 1 >> 1 % 2] }
