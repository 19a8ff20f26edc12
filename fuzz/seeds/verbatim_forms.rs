enum E { A { a: u8 = 1 } = 3, B(u8 = 2), C(A<{ x.match {} }, 1 @ 2>) = do yeet 1, D([u8; x.match { _ => 1 }]) }
