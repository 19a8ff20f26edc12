#[purgify(bound = "T: Clone,,")] struct P<T>(T);
