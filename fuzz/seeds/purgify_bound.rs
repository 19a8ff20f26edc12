#[purgify(bound = "T: Copy, U: Default,")] struct P<T, U> where T: Clone { t: T, u: U }
