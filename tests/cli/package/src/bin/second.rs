use purgify_derive::Purgify;

#[derive(Purgify)]
struct SecondKey(u64);

fn main() {}
