struct Secret { bytes: Vec<u8>, pub(crate) len: usize }
