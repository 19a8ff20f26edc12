use purgify_derive::Purgify;

#[derive(Purgify)]
struct DemoKey(i32);

fn main() {}
