#[purgify(other, drop)] struct S;
