struct S { #[purgify(skip, skip)] a: u8, #[purgify(skip)] #[purgify(skip)] b: u8 }
