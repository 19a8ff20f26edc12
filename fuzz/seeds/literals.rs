struct L { a: [u8; 0x1F_u8 as usize], b: [u8; 1_000], c: [u8; b'a' as usize], d: [char; 'x' as usize], e: [u8; "abc".len()], f: [u8; r#"raw"#.len()], g: [u8; 1e3 as usize] }
