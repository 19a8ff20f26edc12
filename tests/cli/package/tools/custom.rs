use purgify_derive::Purgify;

#[derive(Purgify)]
struct CustomKey(u16);

fn main() {}
