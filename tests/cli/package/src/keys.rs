use purgify_derive::PurgifyOnDrop;

#[derive(PurgifyOnDrop)]
pub struct ApiKey(pub [u8; 32], pub String);
