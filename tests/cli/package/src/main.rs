use purgify_derive::Purgify;

#[derive(Purgify)]
struct MainKey([u8; 16]);

fn main() {}
