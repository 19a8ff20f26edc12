struct G<T: Iterator<Item = u8> + ?Sized, U: for<'a> Trait<'a, Out: Copy>> { t: Box<T>, u: U }
