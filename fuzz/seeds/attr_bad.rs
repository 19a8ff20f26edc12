struct S { #[purgify(skip skip)] a: u8 }
