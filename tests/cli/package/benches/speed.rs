use purgify_derive::Purgify;

#[derive(Purgify)]
struct SpeedKey(u128);

fn main() {}
