/// A secret key.
/** Block doc */
#[derive(Clone)]
pub struct Key {
    /// The bytes.
    bytes: [u8; 32], // trailing
    /* inner */ len: usize,
}
