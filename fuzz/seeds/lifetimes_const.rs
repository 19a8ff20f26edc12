struct View<'a, 'b: 'a, T: ?Sized + 'a, const N: usize = 4> { a: &'a T, b: &'b mut [u8; N] }
