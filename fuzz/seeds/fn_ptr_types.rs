struct C { f: fn(u8, ...) -> !, g: unsafe extern "C" fn(*const u8) -> i32, h: Box<dyn Fn(&str) + Send + 'static>, i: impl Sized }
