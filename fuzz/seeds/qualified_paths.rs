struct Q<T: Iterator> { x: <T as Iterator>::Item, y: ::std::vec::Vec<<T as IntoIterator>::IntoIter>, z: T::Item }
