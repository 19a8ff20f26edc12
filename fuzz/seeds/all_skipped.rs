enum E { #[purgify(skip)] A, #[purgify(skip)] B(u8) }
