#[repr(u8)] enum Level { Low = 1, Mid = 1 << 2, High = (3 + 4) * 2, Max = u8::MAX as isize }
