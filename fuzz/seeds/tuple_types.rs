struct T((), (u8,), (u8, u16), [(u8, &'static str); 2]);
