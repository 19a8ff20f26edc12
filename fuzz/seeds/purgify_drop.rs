#[purgify(drop)] struct S<T> { a: T, b: Option<T> }
