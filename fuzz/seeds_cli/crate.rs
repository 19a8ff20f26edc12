#[path = "other/x.rs"]
mod x;
mod plain;
pub mod inline { mod inner; }
#[derive(Purgify)]
struct Root;
//--- other/x.rs
mod beside;
#[cfg_attr(test, derive(PurgifyOnDrop))]
enum E { A }
//--- other/beside.rs
#[path = "../lib.rs"]
mod cycle;
//--- plain.rs!fifo
//--- inline/inner.rs
use purgify::Purgify as W;
#[derive(W)] struct R;
fn f() { mod hidden { #[derive(Purgify, PurgifyOnDrop)] pub(crate) union U { a: u8 } } }
