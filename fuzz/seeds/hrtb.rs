struct F<T> where for<'a> T: Fn(&'a u8) -> &'a u8 { f: T }
