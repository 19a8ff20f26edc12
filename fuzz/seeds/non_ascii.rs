struct Größe { schlüssel: [u8; 2], 名前: String }
