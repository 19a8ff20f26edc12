#[purgify(bound = r"T: Clone")] struct P<T>(T);
