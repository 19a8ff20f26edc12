struct S<T> where T: Default, { a: T }
