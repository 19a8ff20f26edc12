struct Key<T: Clone = u8> where T: Default { bytes: [u8; 32], #[purgify(skip)] n: usize, t: T }
