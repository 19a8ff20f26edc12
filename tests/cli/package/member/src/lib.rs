use purgify_derive::PurgifyOnDrop;

#[derive(PurgifyOnDrop)]
pub struct MemberKey {
    pub bytes: [u8; 8],
}
