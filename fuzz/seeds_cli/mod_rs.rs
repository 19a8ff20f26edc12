mod a;
mod b;
//--- a/mod.rs
mod c;
//--- a/c.rs
#[derive(PurgifyOnDrop)] struct C<T: ?Sized>(T);
//--- b.rs!dev
