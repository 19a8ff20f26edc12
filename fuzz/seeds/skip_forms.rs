struct S { #[purgify(skip,)] a: u8, #[purgify[skip]] b: u8, #[purgify{skip}] c: u8, #[purgify()] d: u8, #[purgify] e: u8, #[purgify = "x"] f: u8 }
