pub(crate) struct A { pub(super) a: u8, pub(self) b: u8, pub(in super::x) c: u8, pub d: u8 }
