use purgify_derive::Purgify;

#[derive(Purgify)]
struct FlowKey(i64);
