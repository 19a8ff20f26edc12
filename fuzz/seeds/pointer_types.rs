struct P { a: *const *mut u8, b: &&&mut &u8, c: &'a dyn for<'b> Fn(&'b u8), d: Option<Box<[u8]>> }
