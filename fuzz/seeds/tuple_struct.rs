pub struct Key([u8; 32], u64);
