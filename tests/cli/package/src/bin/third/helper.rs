use purgify_derive::PurgifyOnDrop;

#[derive(PurgifyOnDrop)]
pub struct HelperKey(pub u32);
