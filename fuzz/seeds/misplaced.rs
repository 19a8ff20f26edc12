enum E { #[purgify(drop)] A, B(#[purgify(bound = "T: X")] u8) }
