//! The library: a type here and one in a module file.
use purgify::Purgify;
use purgify_derive::{Purgify, PurgifyOnDrop};

pub mod keys;

#[derive(Purgify, PurgifyOnDrop)]
pub struct Session<T: Purgify> {
    pub key: T,
    #[purgify(skip)]
    pub id: u64,
}

#[derive(Purgify)]
pub enum Secret {
    Pin([u8; 4]),
    Phrase { words: Vec<String> },
    Nothing,
}
