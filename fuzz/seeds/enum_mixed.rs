enum Sample { A(u8, #[purgify(skip)] u16), B { x: u8 }, #[purgify(skip)] Hidden(u32), D }
