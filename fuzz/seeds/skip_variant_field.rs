enum E { #[purgify(skip)] A(#[purgify(skip)] u8) }
