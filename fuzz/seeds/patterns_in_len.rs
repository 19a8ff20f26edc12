struct X { a: [u8; match v { Some(ref mut x @ 1..=5) | None if c => 1, [a, .., b] => 2, S { f: (1, _), .. } => 3, &mut 0 => 4, _ => 5 }] }
