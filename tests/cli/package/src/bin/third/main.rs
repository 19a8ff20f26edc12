//! A binary in a directory: its modules sit beside its main.rs.
use purgify_derive::Purgify;

mod helper;

#[derive(Purgify)]
struct ThirdKey(u8);

fn main() {}
