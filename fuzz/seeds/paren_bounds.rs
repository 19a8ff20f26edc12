struct P<T: (Clone) + ~const Default> { t: T }
